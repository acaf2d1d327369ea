// The wave-file operations (see wave_file.h): each is a short sequence over
// one or two lower objects that are built for the one call.
#include "audio/wave_file.h"

#include "audio/wave_editor.h"
#include "audio/wave_guard.h"
#include "audio/wave_object.h"
#include "audio/wave_trace.h"
#include "common/vocab.h"
#include "common/vocab_records.h"
#include "platform/file_api.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Carries out whole edits and queries on RIFF wave files named by path, so no wave file stays open
// from one call to the next. Public bodies run as lambdas inside the wave guard, which turns an
// exception into -314 and sends its text to m_strLastError or, in the static forms, to the
// caller's error string. Calls built on CZAVWaveObject change records in memory first and then
// pick Close(1), which writes them, or Close(0), which drops them. Edits on parts of a chunk run
// through RunEdit on CZAVWaveObject2. The recording-method queries read the format and look it up
// in the algorithm table.
IMPLEMENT_DYNAMIC(CZAVWaveFile, CMsgOut)

namespace {

constexpr long kReadBlock = 32764;
// Answer for a format that could not be read or has no row in the algorithm table.
// IsValidOrvantaRecordingMethod compares with it, so a row whose method had this value would count
// as not valid.
constexpr long kUnknownMethod = 16;

// Formats one trace line and hands it to the callback (when there is one).
void CallbackOut(MSGOUTFUNCTION callback, const char* format, ...) ZAV_PRINTF(2, 3);
// Serves the operations that are handed a callback directly, above all the static ones, which have
// no CMsgOut object to trace through. An exception from the formatting or from the callback ends
// here, so tracing can not change the status of the operation it describes.
void CallbackOut(MSGOUTFUNCTION callback, const char* format, ...)
{
    if (!callback)
        return;
    try {
        va_list args;
        va_start(args, format);
        CString text;
        text.FormatV(format, args);
        va_end(args);
        callback(text.Left(900).GetString());
    } catch (...) {
    }
}

// What a failed chunk edit answers, whatever the editor's own status.
constexpr long kChunkEditFailed = -239;

// Runs one edit on an editor of its own, traced under routine; a failure
// leaves the editor's error text in lastError and, when chunkEditFailed,
// answers kChunkEditFailed instead of the editor's status.

template <class Edit>
long RunEdit(CMsgOut& trace, CString& lastError, const char* routine, bool chunkEditFailed, Edit edit)
{
    // Made before the editor and therefore destroyed after it. Return gets the status only after
    // the replacement below, so the trace and the caller see the same value.
    const WaveTrace traced(trace, routine);
    CZAVWaveObject2 editor;
    long status = edit(editor);
    if (status != 0) {
        // The text is fetched while the editor still exists. If the editor answers -458, the
        // caller gets -239 when chunkEditFailed is set and -458 when it is not; the editor's text
        // is kept in both cases, so the detail is not lost.
        lastError = editor.GetLastErrorString();
        if (chunkEditFailed)
            status = kChunkEditFailed;
    }
    return traced.Return(status);
}

} // namespace

// The body is taken as __VA_ARGS__ because the preprocessor splits at commas that stand inside
// braces or square brackets; a lambda with such a comma would otherwise arrive as several
// arguments. The setter captures this, so the macro fits non-static members only.
#define WF_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [this](const CString& t) { m_strLastError = t; }, __VA_ARGS__)
// Relies on a name: the enclosing function must have a CString called error in scope, which is
// here the reference the caller passed in.
#define WF_STATIC_GUARD(routine, ...) \
    ZAV_WAVE_GUARD(routine, [&error](const CString& t) { error = t; }, __VA_ARGS__)

// The arguments must not point into m_strLastError itself, because SetWaveText empties that string
// before it formats them. If the formatting fails, the text stays empty and nothing is thrown.
void CZAVWaveFile::SetLastErrorString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetWaveText(m_strLastError, 900, format, args);
    va_end(args);
}

// Reads one chunk without changing the file: both ways out call Close(0). A name that is not among
// the kept chunks gives the -458 of FindChunk, and a null chunk merely tests whether the name is
// there.
long CZAVWaveFile::GetChunkFromFile(const char* path, const char* name, CZAVWaveChunk* chunk)
{
    return WF_GUARD("CZAVWaveFile::GetChunkFromFile", [&]() -> long {
        CZAVWaveObject wave;
        long status = wave.Open(path);
        if (status != 0) {
            m_strLastError = wave.GetLastErrorString();
            // Open can fail while reading the chunks, after it has taken the lock and opened the
            // file. Close(0) lets go of both without writing.
            wave.Close(0);
            return status;
        }
        // Filled only on success: a caller's chunk stays empty otherwise.
        CZAVWaveChunk found;
        status = wave.FindChunk(name, &found);
        // Close frees the records of the wave object, yet found is read below, so found must hold
        // its own bytes by this point.
        wave.Close(0);
        if (status == 0 && chunk) {
            chunk->SetChunkData(found.GetChunkData(), found.GetChunkDataSize());
            chunk->SetChunkName(found.GetChunkName());
        }
        return status;
    });
}

long CZAVWaveFile::AddChunkToFile(const char* path, const char* name, const char* data, long size)
{
    return WF_GUARD("CZAVWaveFile::AddChunkToFile", [&]() -> long {
        CZAVWaveObject2 editor;
        // Gives the editor the trace callback of this object, so that its messages reach the same
        // receiver. CreateChunkFromFile ends in this method as well and gets the same tracing and
        // error text.
        editor.SetMsgOutFunction(GetMsgOutFunction());
        long status = editor.AddChunkToFile(path, name, data, size);
        if (status != 0)
            m_strLastError = editor.GetLastErrorString();
        return status;
    });
}

// The format is written only after the whole read has succeeded, so on a failure the caller's
// structure keeps what it held. It may be null when only the status matters.
long CZAVWaveFile::GetFormat(const char* path, WAVEFORMATEX* format)
{
    return WF_GUARD("CZAVWaveFile::GetFormat", [&]() -> long {
        CZAVWaveObject wave;
        long status = wave.GetFormat(path, format);
        if (status != 0)
            m_strLastError = wave.GetLastErrorString();
        return status;
    });
}

long CZAVWaveFile::GetFormat(const char* path, WAVEFORMATEX* format, CString& error)
{
    return WF_STATIC_GUARD("CZAVWaveFile::GetFormat", [&]() -> long {
        CZAVWaveObject wave;
        long status = wave.GetFormat(path, format);
        if (status != 0)
            error = wave.GetLastErrorString();
        return status;
    });
}

long CZAVWaveFile::ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return ConvertWaveFile(path, search, static_cast<MSGOUTFUNCTION>(nullptr));
}

long CZAVWaveFile::ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                   MSGOUTFUNCTION callback)
{
    return WF_GUARD("CZAVWaveFile::ConvertWaveFile", [&]() -> long {
        // The entry and exit lines go straight to the callback, which the wave object gets too, so
        // the lines of the conversion appear between them.
        CallbackOut(callback, "%s", "CZAVWaveFile::ConvertWaveFile+");
        CZAVWaveObject wave(callback);
        long status = wave.ConvertFile(path, search);
        if (status != 0)
            m_strLastError = wave.GetLastErrorString();
        CallbackOut(callback, "%s", "CZAVWaveFile::ConvertWaveFile-");
        return status;
    });
}

long CZAVWaveFile::ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                   CString& error)
{
    return ConvertWaveFile(path, search, error, nullptr);
}

long CZAVWaveFile::ConvertWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                   CString& error, MSGOUTFUNCTION callback)
{
    return WF_STATIC_GUARD("CZAVWaveFile::ConvertWaveFile", [&]() -> long {
        CallbackOut(callback, "%s", "CZAVWaveFile::ConvertWaveFile+");
        CZAVWaveObject wave(callback);
        long status = wave.ConvertFile(path, search);
        CallbackOut(callback, "%s", "CZAVWaveFile::ConvertWaveFile-");
        return status;
    });
}

long CZAVWaveFile::CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return WF_GUARD("CZAVWaveFile::CreateWaveFile", [&]() -> long {
        CZAVWaveObject wave;
        return wave.CreateFileA(path, search);
    });
}

long CZAVWaveFile::CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                  CString& error)
{
    // A null information means that the caller does not want the chunk description; both static
    // forms then share one body.
    return CreateWaveFile(path, search, nullptr, error);
}

long CZAVWaveFile::CreateWaveFile(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                  CZAVChunkInformation* information, CString& error)
{
    return WF_STATIC_GUARD("CZAVWaveFile::CreateWaveFile", [&]() -> long {
        CZAVWaveObject wave;
        // The information is filled only when the file was created, so the caller must look at the
        // status before using it.
        long status = wave.CreateFileA(path, search, information);
        if (status != 0)
            error = wave.GetLastErrorString();
        return status;
    });
}

long CZAVWaveFile::DeleteChunkFromFile(const char* path, const char* name)
{
    return WF_GUARD("CZAVWaveFile::DeleteChunkFromFile", [&]() -> long {
        CString ignored;
        return DeleteChunkFromFile(path, name, ignored);
    });
}

// DeleteChunk merely marks the record; the file changes in Close(1), which rebuilds it through a
// temporary file that leaves the marked chunk out. A name without a record gives -458, and
// Close(0) then leaves the file as it is.
long CZAVWaveFile::DeleteChunkFromFile(const char* path, const char* name, CString& error)
{
    return WF_STATIC_GUARD("CZAVWaveFile::DeleteChunkFromFile", [&]() -> long {
        CZAVWaveObject wave;
        wave.Open(path);
        long status = wave.DeleteChunk(name);
        long closed = wave.Close(status == 0 ? 1 : 0);
        // The close status counts only when the marking worked. A commit refused with -472, for
        // example, becomes the answer here, while an earlier -458 is not overwritten by the 0 of
        // Close(0).
        if (status == 0)
            status = closed;
        if (status != 0)
            error = wave.GetLastErrorString();
        return status;
    });
}

// The arguments after file must be count - 1 pointers to const char, since count alone tells the
// loop where to stop. With a count of 3 the loop takes two of them. A count of zero or less leaves
// the list empty and the call answers 0 without opening a file.
long CZAVWaveFile::ConcatenateChunks(const char* name, int count, const char* file, ...)
{
    std::vector<CString> files;
    if (count > 0)
        files.emplace_back(file);
    va_list args;
    va_start(args, file);
    for (int i = 1; i < count; ++i)
        files.emplace_back(va_arg(args, const char*));
    va_end(args);
    return WF_GUARD("CZAVWaveFile::ConcatenateChunks", [&]() -> long {
        if (files.empty())
            return 0L;
        // The first file is both the base and the destination. The others are appended to a
        // temporary copy of it, and only Close(1) puts that copy in its place, so a failure at the
        // third file leaves the first one unchanged.
        CZAVWaveObject wave;
        long status = wave.Open(files[0]);
        for (size_t i = 1; status == 0 && i < files.size(); ++i)
            status = wave.ConcatenateFile(name, files[i]);
        if (status != 0)
            m_strLastError = wave.GetLastErrorString();
        long closed = wave.Close(status == 0 ? 1 : 0);
        if (status == 0 && closed != 0) {
            status = closed;
            m_strLastError = wave.GetLastErrorString();
        }
        return status;
    });
}

long CZAVWaveFile::CopyUserChunks(const char* target, const char* source)
{
    return WF_GUARD("CZAVWaveFile::CopyUserChunks", [&]() -> long {
        CZAVWaveObject from;
        CZAVWaveObject to;
        long status = from.Open(source);
        if (status != 0) {
            m_strLastError = from.GetLastErrorString();
            from.Close(0);
            return status;
        }
        // The source is opened first, so a source that can not be read ends the call before the
        // target is locked or opened.
        status = to.Open(target);
        if (status != 0) {
            m_strLastError = to.GetLastErrorString();
            to.Close(0);
            from.Close(0);
            return status;
        }
        CString names;
        // The list holds the kept chunks only. The first format, fact and data chunks have no
        // records, which is why the target keeps its own audio.
        from.GetAllChunkNamesFromFile(names);
        int start = 0;
        // Splits at the commas. For "abcd,efgh", 9 characters long, the first round finds the
        // comma at 4, takes "abcd" and moves start to 5; the second finds none, takes the rest and
        // sets start to 10, which ends the loop.
        while (!names.IsEmpty() && start <= names.GetLength()) {
            int comma = names.Find(',', start);
            CString name = comma < 0 ? names.Mid(start) : names.Mid(start, comma - start);
            start = comma < 0 ? names.GetLength() + 1 : comma + 1;
            CZAVWaveChunk chunk;
            if (from.FindChunk(name, &chunk) == 0) {
                // A chunk of the same name in the target is replaced, which makes Close rebuild
                // the file; if all the names are new, Close appends them in place.
                long added = to.AddChunk(name, chunk.GetChunkData(),
                                         static_cast<DWORD>(chunk.GetChunkDataSize()));
                // Keeps the first failure while the loop goes on. One failure is enough to make
                // the Close below drop all the copied chunks.
                if (added != 0 && status == 0)
                    status = added;
            }
        }
        // A chunk that could not be copied or written is reported.
        long closed = to.Close(status == 0 ? 1 : 0);
        if (status == 0 && closed != 0) {
            status = closed;
            m_strLastError = to.GetLastErrorString();
        }
        from.Close(0);
        return status;
    });
}

long CZAVWaveFile::CreateChunkFromFile(const char* path, const char* name, const char* source)
{
    static const char* const kRoutine = "CZAVWaveFile::CreateChunkFromFile";
    return WF_GUARD(kRoutine, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
        long status = 0;
        if (!source || AccessNative(source, F_OK) != 0) {
            SetLastErrorString("Can not access file <%s>.  Error <%d>", source ? source : "",
                               errno);
            status = -239;
        } else {
            int fd = OpenNative(source, O_RDONLY);
            if (fd < 0) {
                SetLastErrorString("Error <%d> opening file <%s>.",
                                   static_cast<int>(WinErrorFromErrno(errno)), source);
                status = -239;
            } else {
                RiffFile file;
                file.Attach(fd);
                const int64_t length = file.Length();
                // A negative length gives an empty buffer and no pass through the loop, as a
                // length of zero does. The chunk is then added with size 0.
                std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0));
                int64_t got = 0;
                // Reads may come back short, so each round asks for what is still missing. A
                // length of 70000 takes blocks of 32764, 32764 and 4472 when they come back full.
                while (got < length) {
                    long want = length - got > kReadBlock ? kReadBlock
                                                          : static_cast<long>(length - got);
                    long n = file.Read(buffer.data() + got, want);
                    if (n < 0) {
                        SetLastErrorString("Error <%d> reading file <%s>.",
                                           static_cast<int>(WinErrorFromErrno(errno)), source);
                        status = -58;
                        break;
                    }
                    // The file ended before its measured length. The chunk gets the bytes that did
                    // arrive, because got and not length is passed on below.
                    if (n == 0)
                        break;
                    got += n;
                }
                file.Close();
                // The target is touched only after the source has been read without an error, so a
                // read failure (-58) leaves it unchanged.
                if (status == 0)
                    status = AddChunkToFile(path, name, buffer.data(), static_cast<long>(got));
            }
        }
        return trace.Return(status);
    });
}

long CZAVWaveFile::CreateFileFromChunk(const char* path, const char* name, const char* target)
{
    MsgOut("%s+", "CZAVWaveFile::CreateFileFromChunk");
    return CreateFileFromChunk(path, name, 0, -1, target);
}

long CZAVWaveFile::CreateFileFromChunk(const char* path, const char* name, long offset,
                                       long length, const char* target)
{
    static const char* const kRoutine = "CZAVWaveFile::CreateFileFromChunk";
    return WF_GUARD(kRoutine, [&]() -> long {
        // The false lets the editor's own status through, unlike the insert and remove operations,
        // which answer -239 for any editor failure.
        return RunEdit(*this, m_strLastError, kRoutine, false,
                       [&](CZAVWaveObject2& editor) {
                           return editor.CreateFileFromChunk(path, name, offset, length, target);
                       });
    });
}

long CZAVWaveFile::InsertIntoChunk(const char* source, const char* path, const char* name,
                                   long offset)
{
    static const char* const kRoutine = "CZAVWaveFile::InsertIntoChunk";
    return WF_GUARD(kRoutine, [&]() -> long {
        // The lambda may capture the parameters by reference because RunEdit calls it before this
        // method returns.
        return RunEdit(*this, m_strLastError, kRoutine, true,
                       [&](CZAVWaveObject2& editor) {
                           return editor.InsertIntoChunk(source, path, name, offset);
                       });
    });
}

long CZAVWaveFile::InsertBufferIntoChunk(const char* data, unsigned long size, const char* path,
                                         const char* name, long offset)
{
    static const char* const kRoutine = "CZAVWaveFile::InsertBufferIntoChunk";
    return WF_GUARD(kRoutine, [&]() -> long {
        return RunEdit(*this, m_strLastError, kRoutine, true,
                       [&](CZAVWaveObject2& editor) {
                           return editor.InsertBufferIntoChunk(data, size, path, name, offset);
                       });
    });
}

long CZAVWaveFile::RemoveFromChunk(const char* path, const char* name, long offset, long length,
                                   const char* target)
{
    static const char* const kRoutine = "CZAVWaveFile::RemoveFromChunk";
    return WF_GUARD(kRoutine, [&]() -> long {
        return RunEdit(*this, m_strLastError, kRoutine, true,
                       [&](CZAVWaveObject2& editor) {
                           return editor.RemoveFromChunk(path, name, offset, length, target);
                       });
    });
}

long CZAVWaveFile::VerifyFile(const char* path)
{
    static const char* const kRoutine = "CZAVWaveFile::VerifyFile";
    return WF_GUARD(kRoutine, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
        CZAVWaveObject2 editor;
        editor.SetMsgOutFunction(GetMsgOutFunction());
        long status = editor.VerifyFile(path);
        if (status != 0) {
            m_strLastError = editor.GetLastErrorString();
            // The status also goes into the system's last-error value. The cast wraps a negative
            // status: -458 is stored as 4294966838, and a cast back to a 32-bit signed value
            // restores it.
            SetLastError(static_cast<DWORD>(status));
        }
        return trace.Return(status);
    });
}

long CZAVWaveFile::RecoverFile(const char* path, int& recovered)
{
    static const char* const kRoutine = "CZAVWaveFile::RecoverFile";
    return WF_GUARD(kRoutine, [&]() -> long {
        const WaveTrace trace(*this, kRoutine);
        // Cleared before any work, so it stays 0 if the check or the repair fails. A status of 0
        // then has two readings: with recovered at 0 the file was already in order, with 1 it was
        // repaired.
        recovered = 0;
        CZAVWaveObject2 editor;
        editor.SetMsgOutFunction(GetMsgOutFunction());
        long status = editor.VerifyFile(path);
        if (status == 0) {
            MsgOut("%s", "File is not corrupt.  No recovery necessary");
        } else {
            // Any failure of the check leads here, not just a damaged structure. The status of the
            // repair replaces that of the check.
            status = editor.RecoverFile(path);
            if (status != 0) {
                m_strLastError = editor.GetLastErrorString();
                SetLastError(static_cast<DWORD>(status));
            } else {
                recovered = 1;
            }
        }
        return trace.Return(status);
    });
}

// Answers 0 even for a file that can not be read; the outcome is in method, which is then 16. Only
// an exception gives another status, -314, and it may come before method has been written.
long CZAVWaveFile::FindOrvantaRecordingMethod(const char* path, long* method)
{
    static const char* const kRoutine = "CZAVWaveFile::FindOrvantaRecordingMethod";
    return WF_GUARD(kRoutine, [&]() -> long {
        CString ignored;
        MsgOut("%s+", kRoutine);
        // Zeroed so that the trace below prints defined values when GetFormat fails.
        WAVEFORMATEX format{};
        // The third argument selects the static form, so a read failure goes into ignored and
        // m_strLastError keeps its earlier text.
        long status = GetFormat(path, &format, ignored);
        const _AlgData* row = status == 0 ? GetVoiceAlgorithmData(&format) : nullptr;
        long found = row ? row->method : kUnknownMethod;
        if (row)
            MsgOut("Recording Method found: %d (tag %d, channels %d, rate %d, bits %d)",
                   static_cast<int>(found), format.wFormatTag, format.nChannels,
                   static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample);
        else
            MsgOut("Unknown Recording Method: tag %d, channels %d, rate %d, bits %d",
                   format.wFormatTag, format.nChannels, static_cast<int>(format.nSamplesPerSec),
                   format.wBitsPerSample);
        // The method may be null when the caller wants only the trace lines.
        if (method)
            *method = found;
        MsgOut("%s- (%d, %d)", kRoutine, 0, static_cast<int>(found));
        return 0L;
    });
}

// Takes the same steps as the member form but traces through the callback. A read failure does not
// reach error, because GetFormat reports into ignored; error is set by the guard alone.
long CZAVWaveFile::FindOrvantaRecordingMethod(const char* path, long* method, CString& error,
                                              MSGOUTFUNCTION callback)
{
    static const char* const kRoutine = "CZAVWaveFile::FindOrvantaRecordingMethod";
    return WF_STATIC_GUARD(kRoutine, [&]() -> long {
        CString ignored;
        CallbackOut(callback, "%s+", kRoutine);
        WAVEFORMATEX format{};
        long status = GetFormat(path, &format, ignored);
        const _AlgData* row = status == 0 ? GetVoiceAlgorithmData(&format) : nullptr;
        long found = row ? row->method : kUnknownMethod;
        if (row)
            CallbackOut(callback,
                        "Recording Method found: %d (tag %d, channels %d, rate %d, bits %d)",
                        static_cast<int>(found), format.wFormatTag, format.nChannels,
                        static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample);
        else
            CallbackOut(callback, "Unknown Recording Method: tag %d, channels %d, rate %d, bits %d",
                        format.wFormatTag, format.nChannels,
                        static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample);
        if (method)
            *method = found;
        CallbackOut(callback, "%s- (%d, %d)", kRoutine, 0, static_cast<int>(found));
        return 0L;
    });
}

int CZAVWaveFile::IsValidOrvantaRecordingMethod(const char* path)
{
    // Preset because the query may end in an exception before it writes method. The answer is then
    // 0, as for an unknown format.
    long method = kUnknownMethod;
    CString error;
    FindOrvantaRecordingMethod(path, &method, error, nullptr);
    return method != kUnknownMethod ? 1 : 0;
}

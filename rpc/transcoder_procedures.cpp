// The transcoder interface's table: one row per procedure, none with a
// tunnel form.
#include "rpc/transcoder_procedures.h"

namespace {

using namespace zav_service_rows;

constexpr NdrParam kOneTextParams[] = {kInText};
constexpr NdrParam kTwoTextParams[] = {kInText, kInText};
constexpr NdrParam kThreeTextParams[] = {kInText, kInText, kInText};
// A file name and n bytes both ways.
constexpr NdrParam kCipherParams[] = {kInText, {NDR_ARRAY, NDR_IN_OUT, 1, 1, 2, -1}, kInU32};

constexpr ZavServiceProcedure kRows[] = {
    {kTranscoderTestit, "Testit", nullptr, 0, false, nullptr, nullptr, 0},
    {kTranscoderRedirectSinkTo, "RedirectSinkTo", kOneTextParams, Count(kOneTextParams), false, nullptr, nullptr, 0},
    {kTranscoderTranscodeFile, "TranscodeFile", kThreeTextParams, Count(kThreeTextParams), false, nullptr, nullptr,
     0},
    {kTranscoderEncryptFileA, "EncryptFileA", kCipherParams, Count(kCipherParams), false, nullptr, nullptr, 0},
    {kTranscoderDecryptFileA, "DecryptFileA", kCipherParams, Count(kCipherParams), false, nullptr, nullptr, 0},
    {kTranscoderTranscodeFileInPlace, "TranscodeFileInPlace", kTwoTextParams, Count(kTwoTextParams), false, nullptr,
     nullptr, 0},
};
static_assert(NumbersUnique<ZAV_TRANSCODER_PROCEDURE_COUNT>(kRows), "two rows of the transcoder table share a number");

constexpr auto kProcedures = MakeProcedures<ZAV_TRANSCODER_PROCEDURE_COUNT>(kRows);

}  // namespace

const NdrInterface TranscoderRpcInterface = {
    "TranscoderRpcInterface",
    {{0xd10b2c40, 0x63e8, 0x11d4, {0xa9, 0x5a, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0},
    kProcedures.data(),
    ZAV_TRANSCODER_PROCEDURE_COUNT,
};

const ZavServiceTable TranscoderServiceTable = {&TranscoderRpcInterface, -1, kRows, std::size(kRows)};

// The audio codec layer that the conversion code calls: the largest format
// size, enumeration of codec drivers, their format tags and their formats
// (filtered by tag, channels, rate and bits), driver details, and conversion
// streams (open, size query, header preparation, convert, close).  The calls
// and records keep the shape of the codec manager that the conversion code
// was written against; the drivers themselves are ours (audio_driver.h).
#pragma once

#include "platform/export.h"
#include "platform/wave_format.h"
#include "codec/riff_file.h"
#include "platform/wintypes.h"

#include <cstdint>

struct AcmDriverHandle;
struct AcmStreamHandle;
using HACMDRIVERID = AcmDriverHandle*;
using HACMDRIVER = AcmDriverHandle*;
using HACMSTREAM = AcmStreamHandle*;
using HACMOBJ = void*;

// Failure codes.
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

// Metrics.
constexpr UINT ACM_METRIC_COUNT_DRIVERS = 1;
constexpr UINT ACM_METRIC_MAX_SIZE_FORMAT = 50;

// Format enumeration filters: the fields of the given format that must match.
constexpr DWORD ACM_FORMATENUMF_WFORMATTAG = 0x00010000;
constexpr DWORD ACM_FORMATENUMF_NCHANNELS = 0x00020000;
constexpr DWORD ACM_FORMATENUMF_NSAMPLESPERSEC = 0x00040000;
constexpr DWORD ACM_FORMATENUMF_WBITSPERSAMPLE = 0x00080000;

// Support flags of drivers, tags and formats.
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x00000002;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_DISABLED = 0x80000000;

// Stream flags.
constexpr DWORD ACM_STREAMOPENF_QUERY = 0x00000001;
constexpr DWORD ACM_STREAMOPENF_NONREALTIME = 0x00000004;
constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0x00000000;
constexpr DWORD ACM_STREAMSIZEF_DESTINATION = 0x00000001;
constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr DWORD ACM_STREAMCONVERTF_START = 0x00000010;
constexpr DWORD ACM_STREAMCONVERTF_END = 0x00000020;
constexpr DWORD ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_INQUEUE = 0x00100000;

constexpr int ACMDRIVERDETAILS_SHORTNAME_CHARS = 32;
constexpr int ACMDRIVERDETAILS_LONGNAME_CHARS = 128;
constexpr int ACMDRIVERDETAILS_COPYRIGHT_CHARS = 80;
constexpr int ACMDRIVERDETAILS_LICENSING_CHARS = 128;
constexpr int ACMDRIVERDETAILS_FEATURES_CHARS = 512;
constexpr int ACMFORMATDETAILS_FORMAT_CHARS = 128;
constexpr int ACMFORMATTAGDETAILS_FORMATTAG_CHARS = 48;

struct ACMDRIVERDETAILSA {
    DWORD cbStruct;
    FOURCC fccType;
    FOURCC fccComp;
    WORD wMid;
    WORD wPid;
    DWORD vdwACM;
    DWORD vdwDriver;
    DWORD fdwSupport;
    DWORD cFormatTags;
    DWORD cFilterTags;
    void* hicon;
    char szShortName[ACMDRIVERDETAILS_SHORTNAME_CHARS];
    char szLongName[ACMDRIVERDETAILS_LONGNAME_CHARS];
    char szCopyright[ACMDRIVERDETAILS_COPYRIGHT_CHARS];
    char szLicensing[ACMDRIVERDETAILS_LICENSING_CHARS];
    char szFeatures[ACMDRIVERDETAILS_FEATURES_CHARS];
};

struct ACMFORMATTAGDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatTagIndex;
    DWORD dwFormatTag;
    DWORD cbFormatSize;
    DWORD fdwSupport;
    DWORD cStandardFormats;
    char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
};

struct ACMFORMATDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatIndex;
    DWORD dwFormatTag;
    DWORD fdwSupport;
    WAVEFORMATEX* pwfx;
    DWORD cbwfx;
    char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
};

struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    BYTE* pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    BYTE* pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
};

using ACMDRIVERENUMCB = BOOL (*)(HACMDRIVERID driver, DWORD_PTR instance, DWORD support);
using ACMFORMATTAGENUMCBA = BOOL (*)(HACMDRIVERID driver, ACMFORMATTAGDETAILSA* details,
                                     DWORD_PTR instance, DWORD support);
using ACMFORMATENUMCBA = BOOL (*)(HACMDRIVERID driver, ACMFORMATDETAILSA* details,
                                  DWORD_PTR instance, DWORD support);

// Only ACM_METRIC_MAX_SIZE_FORMAT (a DWORD: the largest format record of
// every driver, extra bytes included) and ACM_METRIC_COUNT_DRIVERS.
ZAV_API MMRESULT acmMetrics(HACMOBJ object, UINT metric, void* value);
// Every enabled driver, in the order they are known (built-in ones first).
ZAV_API MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD flags);
ZAV_API MMRESULT acmDriverDetailsA(HACMDRIVERID driver, ACMDRIVERDETAILSA* details, DWORD flags);
// Every format tag of one driver (driver given) or of all drivers.
ZAV_API MMRESULT acmFormatTagEnumA(HACMDRIVER driver, ACMFORMATTAGDETAILSA* details,
                                   ACMFORMATTAGENUMCBA callback, DWORD_PTR instance, DWORD flags);
// Every format that matches the fields of details->pwfx that flags name;
// details->dwFormatTag is the tag when ACM_FORMATENUMF_WFORMATTAG is given.
// Each result is copied into details->pwfx (cbwfx bytes at most) before the
// callback sees it.  A format larger than cbwfx gives MMSYSERR_INVALPARAM.
ZAV_API MMRESULT acmFormatEnumA(HACMDRIVER driver, ACMFORMATDETAILSA* details,
                                ACMFORMATENUMCBA callback, DWORD_PTR instance, DWORD flags);

// A conversion stream from one format to another; driver null lets the
// layer pick the drivers.  ACMERR_NOTPOSSIBLE when no driver can decode the
// source or encode the destination.
ZAV_API MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                               const WAVEFORMATEX* destination, void* filter, DWORD_PTR callback,
                               DWORD_PTR instance, DWORD flags);
ZAV_API MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);
// The destination bytes that a source of input bytes can produce at most
// (ACM_STREAMSIZEF_SOURCE), or the source bytes for a destination size.
ZAV_API MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags);
ZAV_API MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
ZAV_API MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
// Converts header->cbSrcLength bytes.  The stream keeps its codec and
// resampler state from one call to the next; ACM_STREAMCONVERTF_END flushes
// it (a partial codec block is completed with silence).  With BLOCKALIGN
// (and without END) only whole source blocks are consumed.  Output that does
// not fit into the destination buffer is kept and handed out by the next
// call, so a call with no source bytes drains it.  Synchronous: the header
// is marked done on return.
ZAV_API MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);

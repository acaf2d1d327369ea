// The fixed records of the system's database rows, as the server and the
// database library exchange them: packed, little-endian, with every size
// and field offset asserted here, where the layout is stated once.  Every
// user of a record includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One prompt library (table PromptLibrary): name, type, the folders of the
// voice library and of its books, build numbers, the id field and value it
// matches, the next sectional trail number and a grammar file.
struct _PromptLibraryFixedRecord {
    int32_t UniqueId;
    char Name[21];
    uint8_t Type;               // 1: a library of 2048 prompts; others: 500
    char VoiceLibraryPath[91];  // the library file's name
    char BooksPath[91];         // the name of the prompt book's folder
    int32_t BuildNumber;
    uint8_t MatchFieldNumber;
    char MatchFieldValue[26];
    uint8_t pad1[1];
    int32_t NextBuildNumber;
    int32_t SectionalTrailNumber;
    char TCLGrammarFile[65];
    uint8_t pad2[3];
    int32_t P_Site;
    uint8_t reserved[4];        // the record is 324 bytes, 4 beyond its last column
};

#pragma pack(pop)

static_assert(sizeof(_PromptLibraryFixedRecord) == 324);
static_assert(offsetof(_PromptLibraryFixedRecord, UniqueId) == 0);
static_assert(offsetof(_PromptLibraryFixedRecord, Name) == 4);
static_assert(offsetof(_PromptLibraryFixedRecord, Type) == 25);
static_assert(offsetof(_PromptLibraryFixedRecord, VoiceLibraryPath) == 26);
static_assert(offsetof(_PromptLibraryFixedRecord, BooksPath) == 117);
static_assert(offsetof(_PromptLibraryFixedRecord, BuildNumber) == 208);
static_assert(offsetof(_PromptLibraryFixedRecord, MatchFieldNumber) == 212);
static_assert(offsetof(_PromptLibraryFixedRecord, MatchFieldValue) == 213);
static_assert(offsetof(_PromptLibraryFixedRecord, NextBuildNumber) == 240);
static_assert(offsetof(_PromptLibraryFixedRecord, SectionalTrailNumber) == 244);
static_assert(offsetof(_PromptLibraryFixedRecord, TCLGrammarFile) == 248);
static_assert(offsetof(_PromptLibraryFixedRecord, P_Site) == 316);

// The vocabularies of the interface screens.
#include "common/vocab_interface.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// The defaults hold numeric ids, and the captions are read after
// InitializeFieldSubstitutionStrings has run. The same index joins the two arrays: entry 0 has id
// 25320 and the caption "Dictator Site", entry 18 has id 25230 and "Job Id".
TEST(FieldSubstitution, captionsFilledFromTheirIds)
{
    // An assertion that stops the test, because index 18 is read below and a shorter table would
    // be read past its end.
    ASSERT_EQ(FieldSubstitutionDefaults_count, 19u);
    EXPECT_EQ(FieldSubstitutionDefaults[0], 25320);
    EXPECT_EQ(FieldSubstitutionDefaults[18], 25230);
    InitializeFieldSubstitutionStrings();
    EXPECT_STREQ(FieldSubstitution[0], "Dictator Site");
    EXPECT_STREQ(FieldSubstitution[4], "Field 1");
    EXPECT_STREQ(FieldSubstitution[10], "Priority");
    EXPECT_STREQ(FieldSubstitution[15], "Source Date D. Closed");
    EXPECT_STREQ(FieldSubstitution[18], "Job Id");
}

// The numbered names are checked at both ends of their run: index 4 gives number 1 and index 21
// gives number 18, so the number is the index less 3. Neighbouring indexes may share a text, as 30
// and 31 do.
TEST(InterfaceVocabularies, radiologyFieldNames)
{
    const struct {
        const char* (*getter)(int);
        int index;
        const char* expected;
    } cases[] = {
        {GetRISIIdFieldMappingString, 0, "None"},
        {GetRISIIdFieldMappingString, 3, "Date Of Birth"},
        {GetRISIIdFieldMappingString, 4, "Accession Number 1"},
        {GetRISIIdFieldMappingString, 21, "Accession Number 18"},
        {GetRISIIdFieldMappingString, 22, "Secondary Physician"},
        {GetRISIIdFieldMappingString, 29, "Exam Code"},
        {GetRISIIdFieldMappingString, 30, "Primary Physician"},
        {GetRISIIdFieldMappingString, 31, "Primary Physician"},
        {GetRISIWorkTypeMappingString, 0, "None"},
        {GetRISIWorkTypeMappingString, 6, "Field 6"},
        {GetRISIWorkTypeMappingString, 7, "Field 6"},
        {GetRISIDepartmentMappingString, 1, "Site"},
        {GetRISIDepartmentMappingString, 7, "Field 6"},
        {GetRISIDepartmentMappingString, 8, "Field 6"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.getter(c.index), c.expected) << c.index;
}

// From its first call on: a new run of this program, where the getter has
// not been asked yet, however often this program runs its tests.
TEST(InterfaceVocabularies, linkStatusKeepsItsLastCode)
{
    // This style starts the program again for the child, so the getter's remembered code is fresh
    // there. A plain fork would inherit whatever earlier calls had left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each call has its own statement, which fixes their order. Code 7 comes before any known code
    // and gives an empty text; 5 and -1 repeat the 'ASN' that 4 left behind.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "codes: '%s'", GetMISLinkStatus(7));
            std::fprintf(stderr, " '%s'", GetMISLinkStatus(0));
            std::fprintf(stderr, " '%s'", GetMISLinkStatus(4));
            std::fprintf(stderr, " '%s'", GetMISLinkStatus(5));
            std::fprintf(stderr, " '%s'\n", GetMISLinkStatus(-1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "codes: '' 'PUR' 'ASN' 'ASN' 'ASN'\n");
}

// A code without a name is answered with a text that carries the number, sign included.
TEST(ClientNames, byRegistrationCode)
{
    EXPECT_STREQ(GetClientNameString(1001), "Docketry");
    EXPECT_STREQ(GetClientNameString(104), "Docketry");
    EXPECT_STREQ(GetClientNameString(5), "Unknown (5)");
    EXPECT_STREQ(GetClientNameString(-7), "Unknown (-7)");
}

// Two of the thirty codes add no new name. One of them comes from 104 and 1001, which both give
// "Docketry".
TEST(ClientNames, thirtyCodesShareTwentyEightNames)
{
    const int codes[] = {104, 118, 120, 694, 1001, 2001, 2002, 2003, 2004, 2005,
                         2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015,
                         2016, 2017, 2018, 2019, 3486, 4563, 4564, 9000, 10023, 12295};
    std::set<std::string> names;
    for (int code : codes) {
        // Held as a std::string so that the set compares texts, not pointers.
        const std::string name = GetClientNameString(code);
        EXPECT_EQ(name.find("Unknown"), std::string::npos) << code;
        EXPECT_FALSE(name.empty()) << code;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 28u);
}

} // namespace

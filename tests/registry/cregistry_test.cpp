// CRegistry over the registry layer, the reported computer name and the
// system id.
#include "common/registry.h"

#include "support/registry_folder.h"
#include "support/tied_spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using CRegistryTest = RegistryFolder;

TEST_F(CRegistryTest, roundTripsOfEveryForm)
{
    {
        // The last two arguments are a create flag and a read-only flag. This writer goes out of
        // scope before the reader opens the key in another spelling, so the values have to come
        // from the key and not from the object that wrote them.
        CRegistry reg("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 1, 0);
        ASSERT_EQ(reg.GetOpened(), 1);
        EXPECT_EQ(reg.SetValue("Name", "abc", REG_SZ), 1);
        EXPECT_EQ(reg.SetValue("Count", 0xFEDCBA98ul), 1);
        // Zeros at both ends show that the length comes from the argument: text handling would cut
        // the value at its first byte.
        unsigned char blob[] = {0, 1, 2, 0xFF, 0};
        EXPECT_EQ(reg.SetValue("Placement", blob, static_cast<int>(sizeof blob)), 1);
        EXPECT_EQ(reg.SetValue("Path", "%TEMP%", REG_EXPAND_SZ), 1);
    }
    CRegistry reg("software\\orvanta\\sonvale\\client", HKEY_CURRENT_USER, 0, 1);
    ASSERT_EQ(reg.GetOpened(), 1);
    CString path;
    reg.GetSubKey(path);
    // The path comes back as this object was given it, not in the spelling used when the key was
    // made.
    EXPECT_STREQ(path, "software\\orvanta\\sonvale\\client");

    CString text;
    EXPECT_EQ(reg.GetValue("NAME", text), 1);
    EXPECT_STREQ(text, "abc");
    // The text is stored with its zero: four bytes for three characters.
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueEx(reg.GetHandle(), "Name", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);

    unsigned long number = 0;
    EXPECT_EQ(reg.GetValue("count", &number), 1);
    // The top bit of the 32 is set, so a value that went through a signed int and was then widened
    // to a 64-bit long would not compare equal.
    EXPECT_EQ(number, 0xFEDCBA98ul);

    unsigned char blob[8] = {};
    EXPECT_EQ(reg.GetValue("Placement", blob, static_cast<int>(sizeof blob)), 1);
    // Five bytes were stored, so an eight-byte buffer is enough and only the first five are
    // compared.
    EXPECT_EQ(std::memcmp(blob, "\0\1\2\xff\0", 5), 0);
    EXPECT_EQ(reg.GetValue("Placement", blob, 4), 0);  // larger than the buffer

    char buffer[16] = {};
    // The value was stored as REG_EXPAND_SZ but is asked for as REG_SZ; the read succeeds and
    // %TEMP% stays unexpanded.
    EXPECT_EQ(reg.GetValue("Path", buffer, static_cast<int>(sizeof buffer), REG_SZ), 1);
    EXPECT_STREQ(buffer, "%TEMP%");

    // The read-only object cannot write.
    EXPECT_EQ(reg.SetValue("Name", "x", REG_SZ), 0);
    EXPECT_EQ(reg.DeleteValue("Name"), 0);
    EXPECT_EQ(reg.GetRuntimeClass(), RUNTIME_CLASS(CObject));
}

TEST_F(CRegistryTest, missingKeyWithoutCreateStaysClosed)
{
    CRegistry reg("SOFTWARE\\Orvanta\\Sonvale\\Nowhere", HKEY_CURRENT_USER, 0, 0);
    EXPECT_EQ(reg.GetOpened(), 0);
    EXPECT_EQ(reg.GetHandle(), nullptr);
    // The text starts non-empty so that the check below proves a failed read clears it. The number
    // further down behaves differently: it keeps its old value of 7.
    CString text("stale");
    EXPECT_EQ(reg.GetValue("x", text), 0);
    EXPECT_TRUE(text.IsEmpty());
    unsigned long number = 7;
    EXPECT_EQ(reg.GetValue("x", &number), 0);
    EXPECT_EQ(number, 7ul);
    EXPECT_EQ(reg.SetValue("x", "v", REG_SZ), 0);
    EXPECT_EQ(reg.SetValue("x", 1ul), 0);
    EXPECT_EQ(reg.DeleteSubKey("x"), 0);
    CString path;
    reg.GetSubKey(path);
    EXPECT_STREQ(path, "SOFTWARE\\Orvanta\\Sonvale\\Nowhere");
}

TEST_F(CRegistryTest, createWithReadOnlyDoesNotCreate)
{
    {
        // Both flags are set: read-only wins over create, and the object stays closed.
        CRegistry reg("SOFTWARE\\Orvanta\\Sonvale\\Made", HKEY_CURRENT_USER, 1, 1);
        EXPECT_EQ(reg.GetOpened(), 0);
    }
    HKEY key = nullptr;
    // Code 2 means not found. Asking the layer below shows that the key is really absent, not
    // merely that the object reports itself closed.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Orvanta\\Sonvale\\Made", 0, KEY_READ, &key), 2);
    CRegistry made("SOFTWARE\\Orvanta\\Sonvale\\Made", HKEY_CURRENT_USER, 1, 0);
    EXPECT_EQ(made.GetOpened(), 1);
}

TEST_F(CRegistryTest, textFormReadsAtMost1024BytesWithTheZero)
{
    CRegistry reg("T", HKEY_CURRENT_USER, 1, 0);
    ASSERT_EQ(reg.GetOpened(), 1);
    // With the closing zero this takes 1024 bytes and just fits; the next one takes 1025 and is
    // refused as a whole, not cut short.
    const std::string fits(1023, 'a');
    const std::string tooLong(1024, 'b');
    ASSERT_EQ(reg.SetValue("fits", fits.c_str(), REG_SZ), 1);
    ASSERT_EQ(reg.SetValue("long", tooLong.c_str(), REG_SZ), 1);
    CString text;
    EXPECT_EQ(reg.GetValue("fits", text), 1);
    EXPECT_EQ(text.GetLength(), 1023);
    text = "stale";
    EXPECT_EQ(reg.GetValue("long", text), 0);
    EXPECT_TRUE(text.IsEmpty());
    // A full buffer without a zero still gives a bounded text.
    const std::string noZero(1024, 'c');
    // This goes past SetValue, which would store the closing zero too. The length of 1024 covers
    // the letters alone, so the reader has to bound the text itself.
    ASSERT_EQ(RegSetValueEx(reg.GetHandle(), "raw", 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(noZero.data()), 1024),
              0);
    EXPECT_EQ(reg.GetValue("raw", text), 1);
    EXPECT_EQ(text.GetLength(), 1024);
}

TEST_F(CRegistryTest, deletingSubKeysAndValues)
{
    CRegistry reg("Parent", HKEY_CURRENT_USER, 1, 0);
    {
        // Creating the grandchild also makes the missing key Child between it and Parent.
        CRegistry child("Parent\\Child\\Grandchild", HKEY_CURRENT_USER, 1, 0);
        ASSERT_EQ(child.SetValue("v", 1ul), 1);
    }
    // A key that still has a sub-key is not deleted, so the order must be leaf first, then its
    // parent. Repeating a delete that worked gives 0.
    EXPECT_EQ(reg.DeleteSubKey("Child"), 0);
    EXPECT_EQ(reg.DeleteSubKey("Child\\Grandchild"), 1);
    EXPECT_EQ(reg.DeleteSubKey("Child"), 1);
    EXPECT_EQ(reg.DeleteSubKey("Child"), 0);
    ASSERT_EQ(reg.SetValue("gone", "x", REG_SZ), 1);
    EXPECT_EQ(reg.DeleteValue("GONE"), 1);
    EXPECT_EQ(reg.DeleteValue("gone"), 0);
}

TEST_F(CRegistryTest, machineHiveThatCannotBeWrittenStillReads)
{
    {
        CRegistry reg(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_EQ(reg.SetValue("SMTPServer", "mail.example", REG_SZ), 1);
    }
    ASSERT_EQ(chmod(RegHiveFile(HKEY_LOCAL_MACHINE).c_str(), 0444), 0);
    // Drops the open connection, so that the objects below meet the file with its new mode.
    RegCloseHives();
    // The key exists, yet an object that wants to write does not open at all; it does not fall
    // back to reading.
    CRegistry writer(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 1, 0);
    EXPECT_EQ(writer.GetOpened(), 0);
    CRegistry reader(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 0, 1);
    CString text;
    EXPECT_EQ(reader.GetValue("SMTPServer", text), 1);
    EXPECT_STREQ(text, "mail.example");
}

// The NetBIOS form of this machine's host name.
CString HostNetBiosName()
{
    // The array is zeroed and its last byte is kept from gethostname, so the name is terminated
    // even if it was cut.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    std::string name(host, strcspn(host, "."));
    // toupper is defined for unsigned char values, so a negative char has to be converted first.
    for (char& c : name)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // A NetBIOS computer name has at most 15 characters; a shorter name passes through whole.
    return CString(name.substr(0, 15));
}

TEST(ComputerName, clientNameRules)
{
    const char* saved = getenv("CLIENTNAME");
    // Copied because setenv may invalidate the text getenv returned. Afterwards the pointer serves
    // only to tell whether the variable was set.
    std::string savedValue = saved ? saved : "";
    // Only the exact spelling "Console" gives way to the host name, as do an unset and an empty
    // variable. Other names are kept in their own case and cut to 15 characters, so the 20 letters
    // A to T end at O.
    struct Case {
        const char* clientName;  // null: unset
        CString expected;
    } cases[] = {
        {nullptr, HostNetBiosName()},
        {"Console", HostNetBiosName()},
        {"console", "console"},
        {"WARD7-DICTATE", "WARD7-DICTATE"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"", HostNetBiosName()},
    };
    for (const Case& c : cases) {
        if (c.clientName)
            setenv("CLIENTNAME", c.clientName, 1);
        else
            unsetenv("CLIENTNAME");
        CString name = GetSpecialComputerName();
        EXPECT_STREQ(name, c.expected) << (c.clientName ? c.clientName : "(unset)");
        EXPECT_LE(name.GetLength(), 15);
    }
    // At 130 characters the name is not cut like the 20-letter one but dropped for the host name.
    std::string longName(130, 'Z');
    setenv("CLIENTNAME", longName.c_str(), 1);
    EXPECT_STREQ(GetSpecialComputerName(), HostNetBiosName());
    if (saved)
        setenv("CLIENTNAME", savedValue.c_str(), 1);
    else
        unsetenv("CLIENTNAME");
}

// 36 characters: lower-case hexadecimal digits in groups of 8-4-4-4-12.
bool LooksLikeUuid(const CString& id)
{
    const std::string& s = id.str();
    if (s.size() != 36)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Each hyphen follows its group: 8, then 8+1+4 = 13, 18 and 23, which leaves positions 24
        // to 35 for the last 12 digits.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? s[i] != '-' : !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f')))
            return false;
    }
    return true;
}

using SystemId = RegistryFolder;

TEST_F(SystemId, isMadeOnceAndKeptAcrossProcesses)
{
    CString first;
    EXPECT_EQ(GenerateAndFetchSystemUUID(first), 36ul);
    EXPECT_TRUE(LooksLikeUuid(first)) << first.GetString();
    CString second;
    EXPECT_EQ(GenerateAndFetchSystemUUID(second), 36ul);
    EXPECT_STREQ(second, first);

    // Reads the value directly, to show that the id lives in the user's hive under this name.
    CRegistry reg(ZAV_REGISTRY_ROOT, HKEY_CURRENT_USER, 0, 1);
    CString stored;
    EXPECT_EQ(reg.GetValue("SystemUUID", stored), 1);
    EXPECT_STREQ(stored, first);

    // Another process finds the same id in the hive.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = ForkTied();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not run on into the rest of the test. Its status
    // is 0 only if the whole id was written.
    if (child == 0) {
        close(pipeFds[0]);
        CString id;
        GenerateAndFetchSystemUUID(id);
        ssize_t n = write(pipeFds[1], id.GetString(), static_cast<size_t>(id.GetLength()));
        _exit(n == id.GetLength() ? 0 : 1);
    }
    // The parent must close its own write end, or the read loop below would never see the end of
    // the pipe.
    close(pipeFds[1]);
    char buf[64] = {};
    ssize_t got = 0;
    ssize_t n;
    // A read may return part of the id, so the loop gathers until the end. The limit keeps the
    // last byte of the zeroed buffer as terminator.
    while ((n = read(pipeFds[0], buf + got, sizeof buf - 1 - static_cast<size_t>(got))) > 0)
        got += n;
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_STREQ(buf, first);
}

TEST_F(SystemId, overwriteMakesANewIdThatLaterCallsReturn)
{
    CString first;
    // Stores an id first, so that the overwrite has something to replace.
    GenerateAndFetchSystemUUID(first);
    CString renewed;
    EXPECT_EQ(GenerateAndFetchSystemUUIDWithOverwrite(renewed), 36ul);
    EXPECT_TRUE(LooksLikeUuid(renewed));
    EXPECT_STRNE(renewed, first);
    CString later;
    GenerateAndFetchSystemUUID(later);
    EXPECT_STREQ(later, renewed);
}

TEST_F(SystemId, emptyStoredIdIsReplaced)
{
    {
        CRegistry reg(ZAV_REGISTRY_ROOT, HKEY_CURRENT_USER, 1, 0);
        // The value exists but holds only its zero, which has to count as having no id.
        ASSERT_EQ(reg.SetValue("SystemUUID", "", REG_SZ), 1);
    }
    CString id;
    EXPECT_EQ(GenerateAndFetchSystemUUID(id), 36ul);
    EXPECT_TRUE(LooksLikeUuid(id));
}

TEST_F(SystemId, withoutAWritableHiveEachCallMakesANewOne)
{
    // Without write permission on the folder the hive file cannot be made, so nothing is kept
    // between the two calls.
    ASSERT_EQ(chmod(Dir().c_str(), 0555), 0);
    CString first;
    CString second;
    EXPECT_EQ(GenerateAndFetchSystemUUID(first), 36ul);
    EXPECT_EQ(GenerateAndFetchSystemUUID(second), 36ul);
    EXPECT_STRNE(first, second);
    EXPECT_FALSE(std::filesystem::exists(RegHiveFile(HKEY_CURRENT_USER)));
}

TEST(SystemIdFallback, isComputerNameAndTwoNumbersBelow20000)
{
    setenv("CLIENTNAME", "WARD7", 1);
    CString id = MakeSystemId(false);
    unsetenv("CLIENTNAME");
    int first = -1;
    int second = -1;
    char rest = 0;
    // The trailing %c must find nothing: a result of 2 means the text ended after the second
    // number, while any extra character would make it 3.
    ASSERT_EQ(sscanf(id.GetString(), "WARD7_%d_%d%c", &first, &second, &rest), 2) << id.GetString();
    EXPECT_TRUE(first >= 0 && first < 20000) << first;
    EXPECT_TRUE(second >= 0 && second < 20000) << second;
}

}  // namespace

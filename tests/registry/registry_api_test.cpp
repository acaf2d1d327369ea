// The registry layer against real SQLite hives in a temporary folder: typed
// values, names without regard to case, key paths, enumeration, access
// rights, read-only hives, and several threads and processes at once.
#include "support/registry_folder.h"
#include "support/tied_spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The label doubles as the value's name. The bytes are a std::string because it carries its own
// length, so zeros inside the data survive and a value of no bytes can be told apart.
struct ValueCase {
    const char* label;
    DWORD type;
    std::string bytes;
};

// The size is given by hand to keep embedded zeros. Counting one past the letters takes in the
// literal's own terminator: Bytes("abc", 4) is the three letters and a zero.
std::string Bytes(const char* data, size_t size) { return std::string(data, size); }

class RegistryApi : public RegistryFolder {
protected:
    // Uses EXPECT because a function that returns a value cannot use ASSERT; after a failure the
    // test goes on with whatever handle came back. The caller has to close the key.
    HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS,
                DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                 &key, disposition),
                  0)
            << path;
        return key;
    }

    // Hands back the code instead of checking it, so that tests can expect a refusal. The bytes
    // are stored as given, without an added zero.
    static LONG Set(HKEY key, const char* name, DWORD type, const std::string& bytes)
    {
        return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()));
    }

    // Asks twice: first without a buffer for the size, then for the data. If the first call fails,
    // bytes keeps its old content.
    static LONG Get(HKEY key, const char* name, DWORD& type, std::string& bytes)
    {
        DWORD size = 0;
        LONG rc = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
        if (rc != 0)
            return rc;
        bytes.assign(size, '\0');
        return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                               &size);
    }

    static std::vector<std::string> SubKeys(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // The size goes in as the room in the buffer and comes out as the length of the name,
            // so it has to be reset on every round.
            DWORD size = sizeof name;
            LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (rc != 0) {
                // 259 is the regular end of an enumeration. Another code ends the loop too, but is
                // reported as a failure.
                EXPECT_EQ(rc, 259);
                break;
            }
            names.emplace_back(name, size);
        }
        return names;
    }

    // Works like SubKeys, but walks the key's values; the unnamed default value would appear as an
    // empty string.
    static std::vector<std::string> ValueNames(HKEY key)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (rc != 0) {
                EXPECT_EQ(rc, 259);
                break;
            }
            names.emplace_back(name, size);
        }
        return names;
    }
};

TEST_F(RegistryApi, typedValuesComeBackWithTheirExactBytes)
{
    const DWORD number = 0x12345678;
    // The cases include zeros inside binary data, a value of no bytes, and the default value,
    // whose name is empty. Its text ends in a byte that is not valid UTF-8 on its own, so the
    // bytes must not be converted on the way.
    const ValueCase cases[] = {
        {"sz", REG_SZ, Bytes("abc", 4)},
        {"expand", REG_EXPAND_SZ, Bytes("%HOME%\\x", 9)},
        {"dword", REG_DWORD, Bytes(reinterpret_cast<const char*>(&number), 4)},
        {"binary", REG_BINARY, Bytes("\0\x01\xff\0zz", 6)},
        {"multi", REG_MULTI_SZ, RegMultiSzImage({"one", "two", "three"})},
        {"empty", REG_BINARY, std::string()},
        {"", REG_SZ, Bytes("default\xe4", 9)},
    };
    HKEY key = Create(HKEY_CURRENT_USER, "SOFTWARE\\Orvanta\\Sonvale\\Test");
    for (const ValueCase& c : cases)
        ASSERT_EQ(Set(key, c.label, c.type, c.bytes), 0) << c.label;
    RegCloseKey(key);
    RegCloseHives();  // read back from the file, not from a cached connection

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Orvanta\\Sonvale\\Test", 0, KEY_READ, &key), 0);
    for (const ValueCase& c : cases) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(Get(key, c.label, type, bytes), 0) << c.label;
        EXPECT_EQ(type, c.type) << c.label;
        EXPECT_EQ(bytes, c.bytes) << c.label;
    }
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(Get(key, "multi", type, bytes), 0);
    // 4 + 4 + 6 bytes for the items with their zeros, and one more zero to end the list, make 15.
    EXPECT_EQ(bytes, Bytes("one\0two\0three\0\0", 15));
    EXPECT_EQ(RegMultiSzItems(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, &type, nullptr, nullptr), 2);
    RegCloseKey(key);
}

TEST_F(RegistryApi, smallBufferAnswersMoreDataWithTheSizeNeeded)
{
    HKEY key = Create(HKEY_CURRENT_USER, "K");
    ASSERT_EQ(Set(key, "v", REG_SZ, Bytes("hello", 6)), 0);
    // Filled beforehand, so that a partial copy would show: when the data does not fit, the buffer
    // must stay untouched.
    char buf[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof buf;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), 234);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(buf, 4), "xxxx");
    // Exactly enough for "v" and its zero. With a size of 1 below there is no room for the zero,
    // and the same call answers 234.
    char name[2];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "v");
    nameSize = 1;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 234);
    RegCloseKey(key);
}

TEST_F(RegistryApi, namesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    // Bytes C4 and E4 are the upper and lower case of one letter in Latin-1, so the comparison has
    // to fold more than ASCII.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Orvanta\\\xc4rzte");
    ASSERT_EQ(Set(key, "ServerName", REG_SZ, Bytes("a", 2)), 0);
    // Replaces the data of the existing value; its name stays as first written, which the list of
    // names below confirms.
    ASSERT_EQ(Set(key, "SERVERNAME", REG_SZ, Bytes("b", 2)), 0);
    RegCloseKey(key);

    DWORD disposition = 0;
    key = Create(HKEY_CURRENT_USER, "SOFTWARE\\orvanta\\\xe4RZTE", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(Get(key, "servername", type, bytes), 0);
    EXPECT_EQ(bytes, Bytes("b", 2));
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"ServerName"});
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\ORVANTA", 0, KEY_READ, &key), 0);
    EXPECT_EQ(SubKeys(key), std::vector<std::string>{"\xc4rzte"});
    RegCloseKey(key);
}

TEST_F(RegistryApi, keyPathsTolerateExtraBackslashes)
{
    DWORD disposition = 0;
    // A leading, a doubled and a trailing backslash add no empty key names: this makes A and,
    // under it, B.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "\\A\\\\B\\", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    for (const char* path : {"A\\B", "a\\b\\", "\\\\A\\B", "A\\\\\\B"}) {
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), 0) << path;
        RegCloseKey(key);
    }
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A\\C", 0, KEY_READ, &key), 2);
    // The variable still held a closed handle from the loop, so this shows that a failed open
    // resets it to null.
    EXPECT_EQ(key, nullptr);
    // A single key name of 256 characters is an invalid parameter, 87, and not merely a key that
    // is not found.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, std::string(256, 'x').c_str(), 0, KEY_READ, &key), 87);
}

TEST_F(RegistryApi, missingHiveReadsAsEmpty)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &key), 2);
    DWORD size = 0;
    // A root can be used as a key without opening it, and gives the same "not found" as a path.
    EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size), 2);
    char name[16];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(HKEY_CURRENT_USER, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 259);
    // None of the reads above may create the hive file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(RegHiveFile(HKEY_CURRENT_USER)));
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), Dir() + "/HKCU.db");
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), Dir() + "/HKLM.db");
}

TEST_F(RegistryApi, hiveFilesFollowTheEnvironment)
{
    unsetenv("ORVANTA_REGISTRY_DIR");
    const char* savedXdg = getenv("XDG_CONFIG_HOME");
    // Copied before the variable is changed, since setenv may invalidate the text that getenv
    // returned.
    std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", (Dir() + "/config").c_str(), 1);
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), Dir() + "/config/orvanta/HKCU.db");
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), "/var/lib/orvanta/registry/HKLM.db");
    // The classes root has no file of its own but lives in the machine hive; HKEY_USERS has no
    // hive at all, hence the empty path.
    EXPECT_EQ(RegHiveFile(HKEY_CLASSES_ROOT), "/var/lib/orvanta/registry/HKLM.db");
    EXPECT_EQ(RegHiveFile(HKEY_USERS), "");
    // The user's folder is made on the first write, for the user alone.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "v", REG_DWORD, Bytes("\1\0\0\0", 4)), 0);
    struct stat st{};
    ASSERT_EQ(stat((Dir() + "/config/orvanta").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = getenv("HOME");
    if (home) {
        EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), std::string(home) + "/.config/orvanta/HKCU.db");
    }
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryApi, damagedHiveIsReportedAndLeftAsItIs)
{
    const std::string file = RegHiveFile(HKEY_CURRENT_USER);
    const std::string garbage(4096, 'g');
    {
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(garbage.data(), 1, garbage.size(), f);
        fclose(f);
    }
    HKEY key = nullptr;
    // 1015 reports a damaged registry database. Opening, creating and setting all have to give it,
    // and none may replace the file with a fresh hive.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &key), 1015);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              1015);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, "v", REG_SZ, Bytes("", 1)), 1015);
    // Sixteen bytes longer than what was written, so that anything appended to the file would show
    // in the comparison.
    std::string content(garbage.size() + 16, '\0');
    FILE* f = fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    content.resize(fread(content.data(), 1, content.size(), f));
    fclose(f);
    EXPECT_EQ(content, garbage);
}

TEST_F(RegistryApi, enumerationOrderIsStable)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Order");
    // Made out of order, to show that sub-keys are listed by name. Values, in contrast, are listed
    // in the order they were first written.
    for (const char* sub : {"delta", "Alpha", "charlie", "Bravo"})
        RegCloseKey(Create(key, sub));
    for (const char* value : {"zulu", "Yankee", "x-ray"})
        ASSERT_EQ(Set(key, value, REG_SZ, Bytes("", 1)), 0);
    // Writing under another spelling updates the first value: it neither moves to the end nor adds
    // a second entry.
    ASSERT_EQ(Set(key, "ZULU", REG_SZ, Bytes("again", 6)), 0);  // keeps its place
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zulu", "Yankee", "x-ray"}));
    ASSERT_EQ(RegDeleteValue(key, "zulu"), 0);
    EXPECT_EQ(RegDeleteValue(key, "zulu"), 2);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Yankee", "x-ray"}));
    RegCloseKey(key);
}

TEST_F(RegistryApi, deletingKeys)
{
    HKEY parent = Create(HKEY_CURRENT_USER, "P");
    // The missing key Child is made on the way, so the whole branch exists after one call.
    HKEY child = Create(parent, "Child\\Grandchild");
    ASSERT_EQ(Set(child, "v", REG_DWORD, Bytes("\1\0\0\0", 4)), 0);
    EXPECT_EQ(RegDeleteKey(parent, "Child"), 5);  // has a sub-key
    EXPECT_EQ(RegDeleteKey(parent, "child\\grandchild"), 0);
    EXPECT_EQ(RegDeleteKey(parent, "Child\\Grandchild"), 2);
    // The handle of the deleted key is still a handle, of a key that is gone.
    DWORD size = 0;
    // 1018 tells a deleted key behind an open handle apart from a value that is merely missing,
    // which would be 2.
    EXPECT_EQ(RegQueryValueEx(child, "v", nullptr, nullptr, nullptr, &size), 1018);
    EXPECT_EQ(Set(child, "v", REG_SZ, Bytes("", 1)), 1018);
    // The handle outlives its key and still has to be closed.
    EXPECT_EQ(RegCloseKey(child), 0);
    EXPECT_EQ(RegDeleteKey(parent, "Child"), 0);
    EXPECT_EQ(SubKeys(parent), std::vector<std::string>{});
    // A key made again under the same name starts empty.
    child = Create(parent, "Child\\Grandchild");
    // The answer 2 proves that the old value "v" went with the old key and does not come back with
    // the name.
    EXPECT_EQ(RegQueryValueEx(child, "v", nullptr, nullptr, nullptr, &size), 2);
    RegCloseKey(child);
    RegCloseKey(parent);
}

TEST_F(RegistryApi, handlesCarryTheRightsAskedFor)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "R"));
    HKEY key = nullptr;
    // The hive itself is writable here, so the refusals with code 5 below come from the rights of
    // this handle alone.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "R", 0, KEY_QUERY_VALUE, &key), 0);
    EXPECT_EQ(Set(key, "v", REG_SZ, Bytes("", 1)), 5);
    EXPECT_EQ(RegDeleteValue(key, "v"), 5);
    char name[16];
    DWORD nameSize = sizeof name;
    // Listing sub-keys needs a right of its own; the right to query values does not include it.
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 5);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), 5);
    RegCloseKey(key);

    // 6 means invalid handle. A handle closed before, a root without a hive and a pointer that was
    // never a handle all get this answer.
    EXPECT_EQ(RegCloseKey(key), 6);  // already closed
    EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "x", 0, KEY_READ, &key), 6);
    int notAKey = 0;
    EXPECT_EQ(RegSetValueEx(reinterpret_cast<HKEY>(&notAKey), "v", 0, REG_SZ, nullptr, 0), 6);
}

TEST_F(RegistryApi, classesRootIsTheMachineHivesClasses)
{
    // Written through the classes root and read back below under SOFTWARE\Classes of the machine
    // root, with other case in the path.
    HKEY key = Create(HKEY_CLASSES_ROOT, ".WAV\\shell\\Play\\command");
    ASSERT_EQ(Set(key, "", REG_SZ, Bytes("aplay %1", 9)), 0);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.wav\\shell\\play\\command", 0,
                           KEY_READ, &key),
              0);
    DWORD type = 0;
    std::string bytes;
    // A null name means the default value, the same one that was written under the empty name.
    ASSERT_EQ(Get(key, nullptr, type, bytes), 0);
    EXPECT_EQ(bytes, Bytes("aplay %1", 9));
    RegCloseKey(key);
}

TEST_F(RegistryApi, hiveThatCannotBeWrittenRefusesWritesButReads)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale");
    ASSERT_EQ(Set(key, "SMTPServer", REG_SZ, Bytes("mail", 5)), 0);
    RegCloseKey(key);
    const std::string file = RegHiveFile(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(RegHiveWritable(HKEY_LOCAL_MACHINE));

    // Either mode alone has to make the hive read-only. SQLite puts its WAL files beside the
    // database, so a writable file in a read-only folder is not enough.
    struct Case {
        const char* label;
        mode_t fileMode;
        mode_t folderMode;
    } cases[] = {{"folder read-only", 0644, 0555}, {"file read-only", 0444, 0755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Closing first lets the last writer remove the WAL files, so the
        // first reader meets a read-only folder without them.
        RegCloseHives();
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(Dir().c_str(), c.folderMode), 0);
        EXPECT_FALSE(RegHiveWritable(HKEY_LOCAL_MACHINE));
        // Asking for write access fails at the open, so a caller learns of it before its first
        // write.
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale", 0, KEY_WRITE, &key), 5);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale", 0, KEY_SET_VALUE, &key), 5);
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  5);
        // KEY_READ does not help here: the key is missing, and making it is a write whatever
        // rights are asked for.
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_READ,
                                 nullptr, &key, nullptr),
                  5);
        EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, "v", REG_SZ, Bytes("", 1)), 5);
        EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale"), 5);
        // The user's hive in the same folder is refused too when the folder is read-only.
        if (c.folderMode == 0555) {
            EXPECT_EQ(Set(HKEY_CURRENT_USER, "v", REG_SZ, Bytes("", 1)), 5);
        }

        // Reading has to go on working in both cases, right after the refused writes.
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\orvanta\\sonvale", 0, KEY_READ, &key), 0);
        DWORD type = 0;
        std::string bytes;
        EXPECT_EQ(Get(key, "SMTPServer", type, bytes), 0);
        EXPECT_EQ(bytes, Bytes("mail", 5));
        RegCloseKey(key);
    }
    ASSERT_EQ(chmod(Dir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // The hives are not closed before this, so the layer has to notice the restored modes while it
    // may still hold a read-only connection.
    EXPECT_TRUE(RegHiveWritable(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, "v", REG_SZ, Bytes("", 1)), 0);
}

// The same for an ordinary user's own hive, whom the file modes really stop
// (a machine hive in a folder of such a user does not count): reading a
// hive in a folder it may not write (no WAL files there yet), and writing
// again once the hive is writable (the WAL files a reader left behind carry
// the read-only mode).  Run as the superuser, the check runs in a child that
// takes an ordinary user's identity.
int ReadOnlyHiveSteps(const std::string& dir)
{
    // Each failure returns the number of its step and 0 means success, because the result may have
    // to travel through a child's exit status, where a test assertion would not reach the parent.
    const std::string file = RegHiveFile(HKEY_CURRENT_USER);
    const std::string v = "mail";
    auto set = [&] {
        // The length of 5 is "mail" with its zero.
        return RegSetValueEx(HKEY_CURRENT_USER, "SMTPServer", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(v.c_str()), 5);
    };
    auto get = [] {
        DWORD size = 0;
        return RegQueryValueEx(HKEY_CURRENT_USER, "SMTPServer", nullptr, nullptr, nullptr, &size);
    };
    if (set() != 0)
        return 1;
    // Closing before the chmod makes the read below open the hive afresh in a folder where it
    // cannot create files.
    RegCloseHives();
    if (chmod(dir.c_str(), 0555) != 0)
        return 2;
    if (get() != 0)
        return 3;
    if (set() != 5)
        return 4;
    // Closed again, so that the second round starts without a connection from the first. Now the
    // folder is writable and the file is not.
    RegCloseHives();
    if (chmod(dir.c_str(), 0755) != 0 || chmod(file.c_str(), 0444) != 0)
        return 5;
    if (get() != 0)
        return 6;
    if (set() != 5)
        return 7;
    // No close comes before this change: the write that follows has to succeed even though the
    // read above may have left a connection and WAL files.
    if (chmod(file.c_str(), 0644) != 0)
        return 8;
    if (set() != 0)
        return 9;
    RegCloseHives();
    return 0;
}

TEST_F(RegistryApi, hiveThatCannotBeWrittenForAnOrdinaryUser)
{
    if (geteuid() != 0) {
        EXPECT_EQ(ReadOnlyHiveSteps(Dir()), 0);
        return;
    }
    // The customary number of the unprivileged user and group on Linux.
    const uid_t nobody = 65534;
    // The child has to own the folder, because the steps change its mode and create the hive in
    // it.
    ASSERT_EQ(chown(Dir().c_str(), nobody, nobody), 0);
    pid_t child = ForkTied();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: once setuid has given up the superuser's identity, the process may no
        // longer change its groups. Status 100 lies outside the step numbers, so a failed switch
        // can be told apart.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        _exit(ReadOnlyHiveSteps(Dir()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

TEST_F(RegistryApi, threadsWritingAtOnceLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kValues = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop goes on changing it while the thread runs.
        threads.emplace_back([t] {
            HKEY key = nullptr;
            // Every thread opens a handle of its own. Failures are not reported here, but they
            // show up as missing names in the count below.
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "Threads", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr) != 0)
                return;
            for (int i = 0; i < kValues; ++i) {
                // The thread number in the name, as in t2_17, keeps the threads from overwriting
                // each other's values, so a lost write lowers the total of 4 * 100 = 400.
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                DWORD v = static_cast<DWORD>(i);
                RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
            }
            RegCloseKey(key);
        });
    }
    for (auto& th : threads)
        th.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Threads", 0, KEY_READ, &key), 0);
    EXPECT_EQ(ValueNames(key).size(), static_cast<size_t>(kThreads * kValues));
    RegCloseKey(key);
}

// Each child writes its own values through a connection of its own.
void WriteValuesAndExit(int writer, int count)
{
    // Runs in a child and never returns to the test: it ends in _exit with 0, with 10 if the key
    // could not be made, or with 11 if a write failed.
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) != 0)
        _exit(10);
    for (int i = 0; i < count; ++i) {
        std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
        std::string text = name + " text";
        if (RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) != 0)
            _exit(11);
    }
    RegCloseKey(key);
    _exit(0);
}

// Two writer processes at once, each writing `values` values; both end well.
static void RunTwoWriters(int values)
{
    pid_t children[2];
    // Both children are started before either is waited for; otherwise the writers would run one
    // after the other and not compete.
    for (int w = 0; w < 2; ++w) {
        children[w] = ForkTied();
        // ASSERT leaves only this function, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_GE(children[w], 0);
        if (children[w] == 0)
            WriteValuesAndExit(w, values);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Two writers start together on a hive that does not exist yet: both make
// the file and its tables at once.
TEST_F(RegistryApi, twoProcessesMakingOneHiveAtOnceLoseNothing)
{
    constexpr int kValues = 50;
    // The parent must not touch the machine hive before this, or the file would already exist when
    // the writers start.
    ASSERT_NO_FATAL_FAILURE(RunTwoWriters(kValues));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_READ, &key), 0);
    // Fifty values from each of two writers: 100 names, since the writer number keeps them apart.
    EXPECT_EQ(ValueNames(key).size(), 2u * kValues);
    RegCloseKey(key);
}

TEST_F(RegistryApi, twoProcessesWritingOneHiveLoseNothing)
{
    constexpr int kValues = 200;
    // The parent holds a connection of its own across the fork.
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "before", REG_SZ, Bytes("", 1)), 0);
    ASSERT_NO_FATAL_FAILURE(RunTwoWriters(kValues));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_READ, &key), 0);
    std::vector<std::string> names = ValueNames(key);
    EXPECT_EQ(names.size(), 2u * kValues);
    for (int w = 0; w < 2; ++w) {
        // A sample is enough for the contents: steps of 37 check the numbers 0, 37, 74, 111, 148
        // and 185 of each writer.
        for (int i = 0; i < kValues; i += 37) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            DWORD type = 0;
            std::string bytes;
            ASSERT_EQ(Get(key, name.c_str(), type, bytes), 0) << name;
            EXPECT_EQ(bytes, name + " text" + std::string(1, '\0'));
        }
    }
    RegCloseKey(key);
    DWORD size = 0;
    // The parent's own value, written before the fork, has to outlast the children's writes and
    // their exit.
    EXPECT_EQ(RegQueryValueEx(HKEY_LOCAL_MACHINE, "before", nullptr, nullptr, nullptr, &size), 0);
}

TEST_F(RegistryApi, hiveDescriptorsCloseOnExec)
{
    // One write to each root makes sure that both hive files are open before the descriptors are
    // listed.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "v", REG_SZ, Bytes("", 1)), 0);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, "v", REG_SZ, Bytes("", 1)), 0);
    int seen = 0;
    DIR* fds = opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    while (dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        // readlink adds no terminator, so one byte is kept back for the zero set below.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        // rfind with position 0 matches only at the start, so this skips descriptors that point
        // outside the test folder.
        if (std::string(target).rfind(Dir(), 0) != 0)
            continue;
        ++seen;
        // The name of an entry in this folder is the descriptor's number. Without the flag, a
        // program started by exec would inherit the open hive.
        int flags = fcntl(std::atoi(entry->d_name), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC) << target;
    }
    closedir(fds);
    // Guards against passing for nothing: if no path had matched, no flag would have been checked.
    EXPECT_GE(seen, 2);  // both hive files at least
}

TEST(RegistryMultiSz, imagesLeaveOutEmptyItemsAndReadingStopsAtTheEnd)
{
    EXPECT_EQ(RegMultiSzImage({}), Bytes("\0", 1));
    // An empty item would be two zeros in a row and read as the end of the list, so it is left
    // out: a, b and their zeros, then the final zero, make 5 bytes.
    EXPECT_EQ(RegMultiSzImage({"a", "", "b"}), Bytes("a\0b\0\0", 5));
    const char unterminated[] = {'a', '\0', 'b', 'c'};
    // The data stops without a zero, so the last item ends at the given size and "bc" is still
    // returned.
    EXPECT_EQ(RegMultiSzItems(reinterpret_cast<const BYTE*>(unterminated), 4),
              (std::vector<std::string>{"a", "bc"}));
    // The empty item after "x" ends the list, and the "y" behind it is not read although it lies
    // within the four bytes.
    EXPECT_EQ(RegMultiSzItems(reinterpret_cast<const BYTE*>("x\0\0y"), 4), std::vector<std::string>{"x"});
    EXPECT_TRUE(RegMultiSzItems(nullptr, 0).empty());
}

}  // namespace

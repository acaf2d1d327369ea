// The Java virtual machine of the weblayer tests and small helpers over it.
#include "support/jvm_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
std::string g_classFolder;

class JavaEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The machine reads its default zone from TZ when it starts.
        zone_.emplace("America/New_York");
        std::string folder = TempFolderPattern("weblayer_classes_");
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        g_classFolder = folder;
        std::string classPath = "-Djava.class.path=" + g_classFolder;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-XX:-UsePerfData"), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(sizeof options / sizeof options[0]);
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);
    }
    void TearDown() override
    {
        // The machine is left to the process's end (it cannot be created
        // again in one process); only its class folder goes.
        std::error_code ignored;
        std::filesystem::remove_all(g_classFolder, ignored);
        zone_.reset();
    }

private:
    std::optional<ScopedTimeZone> zone_;
};

const auto* const g_registered = ::testing::AddGlobalTestEnvironment(new JavaEnvironment);

}  // namespace

// The machine keeps its own allocations until the process ends; the leak
// check covers everything else.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjli.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\n";
}

JNIEnv* TestJavaEnv() { return g_env; }

void InstallJavaClasses()
{
    std::filesystem::copy(ZAV_WEB_JAVA_CLASSES, g_classFolder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

jstring JavaString(const char* utf8) { return g_env->NewStringUTF(utf8); }

std::u16string JavaUnits(jstring s)
{
    if (!s) return u"<null>";
    jsize n = g_env->GetStringLength(s);
    std::u16string units(size_t(n), u'\0');
    g_env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    return units;
}

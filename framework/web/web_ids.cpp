// The Java id cache: the classes and method ids in the order the web layer
// relies on, the external references it hands over, and the flag that says
// the cache is built.  Changes take the cache's lock, so that a threaded web
// server cannot build or release it twice at once.
#include "framework/web/web_ids.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <shared_mutex>

namespace {

struct ClassRow {
    const char* name;
    jclass WebIds::*slot;
};

const ClassRow kClasses[] = {
    {"java/util/Vector", &WebIds::vector},
    {"java/util/Date", &WebIds::date},
    {"java/lang/Long", &WebIds::longClass},
    {"java/lang/Double", &WebIds::doubleClass},
    {"java/lang/Boolean", &WebIds::booleanClass},
    {"java/lang/StringBuffer", &WebIds::stringBuffer},
    {"java/util/TimeZone", &WebIds::timeZone},
    {"java/util/Calendar", &WebIds::calendar},
    {"com/orvanta/util/JNIBoolean", &WebIds::jniBoolean},
    {"com/orvanta/util/JNIInt", &WebIds::jniInt},
    {"com/orvanta/util/JNILong", &WebIds::jniLong},
};

struct MethodRow {
    jclass WebIds::*owner;
    bool isStatic;
    const char* name;
    const char* signature;
    jmethodID WebIds::*slot;
};

const MethodRow kMethods[] = {
    {&WebIds::vector, false, "addElement", "(Ljava/lang/Object;)V", &WebIds::vectorAddElement},
    {&WebIds::date, false, "<init>", "(IIIII)V", &WebIds::dateFromFields},
    {&WebIds::date, false, "<init>", "(J)V", &WebIds::dateFromMillis},
    {&WebIds::longClass, false, "<init>", "(J)V", &WebIds::longInit},
    {&WebIds::longClass, false, "longValue", "()J", &WebIds::longValue},
    {&WebIds::doubleClass, false, "<init>", "(D)V", &WebIds::doubleInit},
    {&WebIds::doubleClass, false, "doubleValue", "()D", &WebIds::doubleValue},
    {&WebIds::booleanClass, false, "<init>", "(Z)V", &WebIds::booleanInit},
    {&WebIds::stringBuffer, false, "append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;",
     &WebIds::stringBufferAppend},
    {&WebIds::timeZone, true, "getTimeZone", "(Ljava/lang/String;)Ljava/util/TimeZone;", &WebIds::timeZoneGet},
    {&WebIds::calendar, true, "getInstance", "(Ljava/util/TimeZone;)Ljava/util/Calendar;",
     &WebIds::calendarGetInstance},
    {&WebIds::calendar, false, "set", "(IIIIII)V", &WebIds::calendarSet},
    {&WebIds::calendar, false, "getTime", "()Ljava/util/Date;", &WebIds::calendarGetTime},
    {&WebIds::jniBoolean, false, "setValue", "(Z)V", &WebIds::jniBooleanSet},
    {&WebIds::jniInt, false, "setValue", "(I)V", &WebIds::jniIntSet},
    {&WebIds::jniLong, false, "setValue", "(J)V", &WebIds::jniLongSet},
};

std::shared_mutex g_lock;
WebIds g_ids;
bool g_built = false;
std::list<jclass> g_external;

// A failed lookup leaves a Java exception pending, which must not reach
// the next call into the virtual machine.
bool Failed(JNIEnv* env)
{
    if (env->ExceptionCheck()) env->ExceptionClear();
    return true;
}

}  // namespace

int InitIds(JNIEnv* env)
{
    if (!env) return -1;
    std::unique_lock lock(g_lock);
    if (g_built) return 0;
    for (const ClassRow& row : kClasses) {
        jclass local = env->FindClass(row.name);
        if (!local && Failed(env)) return -1;
        jclass global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (!global && Failed(env)) return -1;
        // A reference left from an earlier attempt that stopped half way is
        // replaced, not leaked.
        if (g_ids.*row.slot) env->DeleteGlobalRef(g_ids.*row.slot);
        g_ids.*row.slot = global;
    }
    for (const MethodRow& row : kMethods) {
        jclass owner = g_ids.*row.owner;
        jmethodID id = row.isStatic ? env->GetStaticMethodID(owner, row.name, row.signature)
                                    : env->GetMethodID(owner, row.name, row.signature);
        if (!id && Failed(env)) return -1;
        g_ids.*row.slot = id;
    }
    g_built = true;
    return 0;
}

void DestroyIds(JNIEnv* env)
{
    std::unique_lock lock(g_lock);
    if (env) {
        for (const ClassRow& row : kClasses)
            if (g_ids.*row.slot) env->DeleteGlobalRef(g_ids.*row.slot);
        for (jclass reference : g_external)
            if (reference) env->DeleteGlobalRef(reference);
    }
    g_external.clear();
    g_ids = WebIds();
    g_built = false;
}

void AddExternalGlobalref(jclass reference)
{
    std::unique_lock lock(g_lock);
    g_external.push_back(reference);
}

WebIdsReader::WebIdsReader() { g_lock.lock_shared(); }
WebIdsReader::~WebIdsReader() { g_lock.unlock_shared(); }
const WebIds& WebIdsReader::ids() const { return g_ids; }
bool WebIdsReader::built() const { return g_built; }

// The Java id cache and the value helpers in the test process's virtual
// machine: the cache built, rebuilt after its release and retried after a
// missing class; the helpers' values at their limits; dates in GMT and in
// the machine's zone (America/New_York).
#include <gtest/gtest.h>
#include <time.h>

#include <cfloat>
#include <climits>
#include <cstdint>

#include "framework/web/web_ids.h"
#include "framework/web/web_values.h"
#include "support/jvm_environment.h"
#include "support/timestamp_fields.h"

namespace {

class JavaValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = TestJavaEnv();
        ASSERT_NE(env, nullptr);
        InstallJavaClasses();
        ASSERT_EQ(InitIds(env), 0);
        vectorClass = env->FindClass("java/util/Vector");
        vector = env->NewObject(vectorClass, env->GetMethodID(vectorClass, "<init>", "()V"));
    }
    void TearDown() override
    {
        EXPECT_FALSE(env->ExceptionCheck());
        env->ExceptionClear();
        DestroyIds(env);
    }
    jint Size() { return env->CallIntMethod(vector, env->GetMethodID(vectorClass, "size", "()I")); }
    jobject At(jint i)
    {
        return env->CallObjectMethod(vector, env->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;"), i);
    }
    jlong LongAt(jint i)
    {
        jclass c = env->FindClass("java/lang/Long");
        return env->CallLongMethod(At(i), env->GetMethodID(c, "longValue", "()J"));
    }
    jdouble DoubleAt(jint i)
    {
        jclass c = env->FindClass("java/lang/Double");
        return env->CallDoubleMethod(At(i), env->GetMethodID(c, "doubleValue", "()D"));
    }
    jboolean BoolAt(jint i)
    {
        jclass c = env->FindClass("java/lang/Boolean");
        return env->CallBooleanMethod(At(i), env->GetMethodID(c, "booleanValue", "()Z"));
    }
    jlong MillisAt(jint i)
    {
        jclass c = env->FindClass("java/util/Date");
        return env->CallLongMethod(At(i), env->GetMethodID(c, "getTime", "()J"));
    }
    jobject NewObject(const char* name)
    {
        jclass c = env->FindClass(name);
        return env->NewObject(c, env->GetMethodID(c, "<init>", "()V"));
    }

    JNIEnv* env = nullptr;
    jclass vectorClass = nullptr;
    jobject vector = nullptr;
};

}  // namespace

TEST(JavaIdCache, missingClassFailsUntilItIsThereAndReleaseBuildsAnew)
{
    JNIEnv* env = TestJavaEnv();
    ASSERT_NE(env, nullptr);
    // The web application's holder classes are not on the class path yet.
    EXPECT_EQ(InitIds(env), -1);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(InitIds(env), -1);
    // Without the cache a helper adds nothing and does not fail.
    jclass vectorClass = env->FindClass("java/util/Vector");
    jmethodID size = env->GetMethodID(vectorClass, "size", "()I");
    jobject vector = env->NewObject(vectorClass, env->GetMethodID(vectorClass, "<init>", "()V"));
    AddStringToVector(env, "early", vector);
    EXPECT_EQ(GetLongValue(env, vector), 0);
    EXPECT_EQ(env->CallIntMethod(vector, size), 0);
    InstallJavaClasses();
    ASSERT_EQ(InitIds(env), 0);
    EXPECT_EQ(InitIds(env), 0);

    // A reference handed over is released with the cache.
    jclass local = env->FindClass("java/lang/String");
    AddExternalGlobalref(static_cast<jclass>(env->NewGlobalRef(local)));
    DestroyIds(env);
    AddStringToVector(env, "released", vector);
    EXPECT_EQ(env->CallIntMethod(vector, size), 0);
    ASSERT_EQ(InitIds(env), 0);
    AddStringToVector(env, "again", vector);
    EXPECT_EQ(env->CallIntMethod(vector, size), 1);
    DestroyIds(env);
}

TEST_F(JavaValues, numbersAndFlagsAtTheirLimits)
{
    AddLongToVector(env, INT32_MIN, vector);
    AddLongToVector(env, INT32_MAX, vector);
    AddLongToVector(env, -1, vector);
    AddDoubleToVector(env, DBL_MAX, vector);
    AddDoubleToVector(env, -DBL_MIN, vector);
    AddBoolToVector(env, 256, vector);  // only the low byte counts
    AddBoolToVector(env, 0x101, vector);
    AddBoolToVector(env, 0, vector);
    ASSERT_EQ(Size(), 8);
    EXPECT_EQ(LongAt(0), jlong(INT32_MIN));
    EXPECT_EQ(LongAt(1), jlong(INT32_MAX));
    EXPECT_EQ(LongAt(2), jlong(-1));
    EXPECT_EQ(DoubleAt(3), DBL_MAX);
    EXPECT_EQ(DoubleAt(4), -DBL_MIN);
    EXPECT_EQ(BoolAt(5), JNI_FALSE);
    EXPECT_EQ(BoolAt(6), JNI_TRUE);
    EXPECT_EQ(BoolAt(7), JNI_FALSE);

    EXPECT_EQ(GetLongValue(env, At(0)), int64_t(INT32_MIN));
    jclass longClass = env->FindClass("java/lang/Long");
    jobject big = env->NewObject(longClass, env->GetMethodID(longClass, "<init>", "(J)V"), jlong(INT64_MIN));
    EXPECT_EQ(GetLongValue(env, big), INT64_MIN);
    EXPECT_EQ(GetDoubleValue(env, At(3)), DBL_MAX);
}

TEST_F(JavaValues, holdersTakeTheWholeValue)
{
    jobject flag = NewObject("com/orvanta/util/JNIBoolean");
    jobject number = NewObject("com/orvanta/util/JNIInt");
    jobject wide = NewObject("com/orvanta/util/JNILong");
    jclass flagClass = env->GetObjectClass(flag);
    jclass numberClass = env->GetObjectClass(number);
    jclass wideClass = env->GetObjectClass(wide);
    auto flagValue = [&] { return env->CallBooleanMethod(flag, env->GetMethodID(flagClass, "getValue", "()Z")); };
    // Unlike a Vector's Boolean, the holder takes every bit of the flag.
    SetJNIBooleanVal(env, 256, flag);
    EXPECT_EQ(flagValue(), JNI_TRUE);
    SetJNIBooleanVal(env, 0, flag);
    EXPECT_EQ(flagValue(), JNI_FALSE);
    SetJNIIntVal(env, INT_MIN, number);
    EXPECT_EQ(env->CallIntMethod(number, env->GetMethodID(numberClass, "getValue", "()I")), INT_MIN);
    SetJNILongVal(env, -2, wide);
    EXPECT_EQ(env->CallLongMethod(wide, env->GetMethodID(wideClass, "getValue", "()J")), jlong(-2));
}

TEST_F(JavaValues, textsCrossAsWindows1252)
{
    // "café €" in Windows-1252, the euro sign being 0x80.
    AddStringToVector(env, "caf\xE9 \x80", vector);
    AddStringToVector(env, "", vector);
    AddStringToVector(env, nullptr, vector);
    ASSERT_EQ(Size(), 3);
    EXPECT_EQ(JavaUnits(static_cast<jstring>(At(0))), u"caf\u00E9 \u20AC");
    EXPECT_EQ(JavaUnits(static_cast<jstring>(At(1))), u"");
    EXPECT_EQ(JavaUnits(static_cast<jstring>(At(2))), u"");

    jobject buffer = NewObject("java/lang/StringBuffer");
    AppendString(env, "na\xEFve ", buffer);
    AppendString(env, "\x93quoted\x94", buffer);
    jclass bufferClass = env->GetObjectClass(buffer);
    jstring joined = static_cast<jstring>(
        env->CallObjectMethod(buffer, env->GetMethodID(bufferClass, "toString", "()Ljava/lang/String;")));
    EXPECT_EQ(JavaUnits(joined), u"na\u00EFve \u201Cquoted\u201D");

    // Back from a field: Windows-1252 where it has the character, '?'
    // where it has none, empty for null.
    jobject holder = NewObject("weblayer/TextHolder");
    jfieldID field = env->GetFieldID(env->GetObjectClass(holder), "text", "Ljava/lang/String;");
    EXPECT_EQ(CString(GetStringField(env, holder, field)), CString(""));
    const std::u16string units = u"\u20AC 5 \u4E2D \U0001F600.";
    env->SetObjectField(holder, field, env->NewString(reinterpret_cast<const jchar*>(units.data()), jsize(units.size())));
    CString text = GetStringField(env, holder, field);
    // The character beyond the basic plane has no Windows-1252 form either.
    EXPECT_EQ(std::string(text.Left(6)), "\x80 5 ? ");
    EXPECT_EQ(text.Right(1), CString("."));
    EXPECT_EQ(std::string(text.Mid(6, text.GetLength() - 7)).find_first_not_of('?'), std::string::npos);
}

TEST_F(JavaValues, datesInGmtAndInTheMachinesZone)
{
    // The process runs in the machine's zone too, so mktime gives the
    // expected local instants.
    _qdTIMESTAMP_STRUCT summer = Stamp(2026, 3, 14, 10, 15, 9, 999);
    AddGMTDateToVector(env, summer, vector);
    AddDateToVector(env, summer, vector);
    _qdTIMESTAMP_STRUCT none{};
    AddDateToVector(env, none, vector);
    AddDateToVector(env, none, vector, 1);
    AddDateToVector(env, Stamp(1900, 1, 1, 0, 0, 0, 999), vector, 1);
    ASSERT_EQ(Size(), 5);

    struct tm gmt {};
    gmt.tm_year = 2026 - 1900;
    gmt.tm_mon = 2;
    gmt.tm_mday = 14;
    gmt.tm_hour = 10;
    gmt.tm_min = 15;
    gmt.tm_sec = 9;
    time_t gmtSeconds = timegm(&gmt);
    // The milliseconds are the new Calendar's own, not the record's.
    EXPECT_EQ(MillisAt(0) / 1000, jlong(gmtSeconds));

    struct tm local = gmt;
    local.tm_sec = 0;  // seconds are dropped
    local.tm_isdst = -1;
    time_t localSeconds = mktime(&local);
    EXPECT_EQ(MillisAt(1), jlong(localSeconds) * 1000);
    EXPECT_EQ(MillisAt(1) / 1000 - gmtSeconds, 4 * 3600 - 9);  // daylight time, GMT-4

    EXPECT_EQ(MillisAt(2), 0);
    EXPECT_EQ(At(3), nullptr);
    struct tm early {};
    early.tm_year = 0;
    early.tm_mday = 1;
    early.tm_isdst = -1;
    EXPECT_EQ(MillisAt(4), jlong(mktime(&early)) * 1000);
}

// The value helpers over the id cache.  Each new local reference is let go
// at once, so that a long loop in one native call does not fill the local
// reference table.  Before the cache is built a helper does nothing (a call
// through a null method id would bring the whole virtual machine down).
#include "framework/web/web_values.h"

#include "framework/web/web_ids.h"
#include "framework/web/web_text.h"

namespace {

// Appends the element and then drops the local reference. The vector holds its own reference, so
// the object lives on. A null element is appended too, as AddDateToVector needs for an absent
// date.
void AddAndRelease(JNIEnv* env, const WebIds& ids, jobject vector, jobject element)
{
    env->CallVoidMethod(vector, ids.vectorAddElement, element);
    if (element) env->DeleteLocalRef(element);
}

}  // namespace

void AddStringToVector(JNIEnv* env, const char* text, jobject vector)
{
    WebIdsReader r;
    if (!r.built()) return;
    AddAndRelease(env, r.ids(), vector, NewJavaString(env, text));
}

void AddGMTDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& t, jobject vector)
{
    WebIdsReader r;
    if (!r.built()) return;
    const WebIds& ids = r.ids();
    jstring gmt = env->NewStringUTF("GMT");
    jobject zone = env->CallStaticObjectMethod(ids.timeZone, ids.timeZoneGet, gmt);
    // The calendar is made for the GMT zone before its fields are set, so the same numbers mean
    // GMT and not local time. The year is passed in full here, unlike in AddDateToVector.
    jobject calendar = env->CallStaticObjectMethod(ids.calendar, ids.calendarGetInstance, zone);
    // Months count from 0 in Java.
    env->CallVoidMethod(calendar, ids.calendarSet, jint(t.year), jint(t.month) - 1, jint(t.day), jint(t.hour),
                        jint(t.minute), jint(t.second));
    jobject date = env->CallObjectMethod(calendar, ids.calendarGetTime);
    AddAndRelease(env, ids, vector, date);
    // The helper objects are released only after the date has been taken from the calendar and
    // appended.
    env->DeleteLocalRef(calendar);
    env->DeleteLocalRef(zone);
    env->DeleteLocalRef(gmt);
}

void AddDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& t, jobject vector) { AddDateToVector(env, t, vector, 0); }

void AddDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& t, jobject vector, int flag)
{
    WebIdsReader r;
    if (!r.built()) return;
    const WebIds& ids = r.ids();
    jobject date = nullptr;
    // The Date constructor counts years from 1900 and months from 0: March 2024 is passed as 124
    // and 2. For year 0, a zero flag gives the epoch, and any other flag leaves date null.
    if (t.year != 0)
        date = env->NewObject(ids.date, ids.dateFromFields, jint(t.year) - 1900, jint(t.month) - 1, jint(t.day),
                              jint(t.hour), jint(t.minute));
    else if (!flag)
        date = env->NewObject(ids.date, ids.dateFromMillis, jlong(0));
    AddAndRelease(env, ids, vector, date);
}

void AddLongToVector(JNIEnv* env, int32_t value, jobject vector)
{
    WebIdsReader r;
    if (!r.built()) return;
    // The value is widened explicitly because NewObject takes variable arguments and converts
    // nothing: a 32-bit argument would not match the 64-bit one that the constructor reads.
    AddAndRelease(env, r.ids(), vector, env->NewObject(r.ids().longClass, r.ids().longInit, jlong(value)));
}

void AddDoubleToVector(JNIEnv* env, double value, jobject vector)
{
    WebIdsReader r;
    if (!r.built()) return;
    AddAndRelease(env, r.ids(), vector, env->NewObject(r.ids().doubleClass, r.ids().doubleInit, jdouble(value)));
}

void AddBoolToVector(JNIEnv* env, int flag, jobject vector)
{
    WebIdsReader r;
    if (!r.built()) return;
    // Only the low byte counts: 256 gives false and 257 gives true. SetJNIBooleanVal takes 256 as
    // true.
    jboolean value = (flag & 0xFF) != 0 ? JNI_TRUE : JNI_FALSE;
    AddAndRelease(env, r.ids(), vector, env->NewObject(r.ids().booleanClass, r.ids().booleanInit, value));
}

void AppendString(JNIEnv* env, const char* text, jobject stringBuffer)
{
    WebIdsReader r;
    if (!r.built()) return;
    jstring s = NewJavaString(env, text);
    // The append returns the buffer itself as a new local reference, which has to be released like
    // the string.
    jobject self = env->CallObjectMethod(stringBuffer, r.ids().stringBufferAppend, s);
    if (self) env->DeleteLocalRef(self);
    if (s) env->DeleteLocalRef(s);
}

int64_t GetLongValue(JNIEnv* env, jobject longObject)
{
    WebIdsReader r;
    // Without the cache the answer is 0, which a caller cannot tell from a stored 0. The object
    // must not be null, since it goes to the call untested.
    if (!r.built()) return {};
    return int64_t(env->CallLongMethod(longObject, r.ids().longValue));
}

double GetDoubleValue(JNIEnv* env, jobject doubleObject)
{
    WebIdsReader r;
    if (!r.built()) return {};
    return double(env->CallDoubleMethod(doubleObject, r.ids().doubleValue));
}

CString GetStringField(JNIEnv* env, jobject object, jfieldID field)
{
    // The field id comes from the caller, so this helper works without the id cache. The field
    // must be a string field, because the cast below is not checked.
    if (!object || !field) return CString();
    jstring value = static_cast<jstring>(env->GetObjectField(object, field));
    // The text is copied out before the reference to the Java string is released.
    CString text = JavaStringText(env, value);
    if (value) env->DeleteLocalRef(value);
    return text;
}

void SetJNIBooleanVal(JNIEnv* env, int flag, jobject holder)
{
    WebIdsReader r;
    if (!r.built()) return;
    env->CallVoidMethod(holder, r.ids().jniBooleanSet, flag != 0 ? JNI_TRUE : JNI_FALSE);
}

void SetJNIIntVal(JNIEnv* env, int value, jobject holder)
{
    WebIdsReader r;
    if (!r.built()) return;
    env->CallVoidMethod(holder, r.ids().jniIntSet, jint(value));
}

void SetJNILongVal(JNIEnv* env, int32_t value, jobject holder)
{
    WebIdsReader r;
    if (!r.built()) return;
    // Widened for the variable arguments as in AddLongToVector; the sign is kept, so -1 stays -1.
    env->CallVoidMethod(holder, r.ids().jniLongSet, jlong(value));
}

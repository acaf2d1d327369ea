// The web layer's value helpers: the system's texts, timestamps, numbers
// and flags as Java objects appended to a Vector or a StringBuffer, read
// back from Long, Double and string fields, or handed to the web
// application's holder objects (JNIBoolean, JNIInt, JNILong).  They read the
// id cache that InitIds built and report nothing.
#pragma once

#include <jni.h>

#include <cstdint>

#include "common/timestamp.h"
#include "framework/portico_export.h"
#include "platform/cstring.h"

PORTICO_API void AddStringToVector(JNIEnv* env, const char* text, jobject vector);
// The timestamp read as GMT: a Calendar of the "GMT" zone set to its fields
// (the milliseconds as the new Calendar had them).
PORTICO_API void AddGMTDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& timestamp, jobject vector);
// The timestamp read in the virtual machine's own time zone, seconds
// dropped; year 0 adds the epoch, or with a nonzero flag a null element.
PORTICO_API void AddDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& timestamp, jobject vector);
PORTICO_API void AddDateToVector(JNIEnv* env, const _qdTIMESTAMP_STRUCT& timestamp, jobject vector, int flag);
PORTICO_API void AddLongToVector(JNIEnv* env, int32_t value, jobject vector);
PORTICO_API void AddDoubleToVector(JNIEnv* env, double value, jobject vector);
// True when the flag's low byte is nonzero.
PORTICO_API void AddBoolToVector(JNIEnv* env, int flag, jobject vector);
PORTICO_API void AppendString(JNIEnv* env, const char* text, jobject stringBuffer);
PORTICO_API int64_t GetLongValue(JNIEnv* env, jobject longObject);
PORTICO_API double GetDoubleValue(JNIEnv* env, jobject doubleObject);
// The object's string field as text; empty when the field holds null.
PORTICO_API CString GetStringField(JNIEnv* env, jobject object, jfieldID field);
// True when the flag is nonzero (all of it, not its low byte).
PORTICO_API void SetJNIBooleanVal(JNIEnv* env, int flag, jobject holder);
PORTICO_API void SetJNIIntVal(JNIEnv* env, int value, jobject holder);
PORTICO_API void SetJNILongVal(JNIEnv* env, int32_t value, jobject holder);

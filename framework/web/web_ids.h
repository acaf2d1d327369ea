// The web layer's cache of Java classes and method ids: filled once by
// InitIds from the web server's virtual machine, released by DestroyIds,
// and read by the value helpers (web_values.h).  The web application's
// native layer calls these exports; they build on the JDK's jni.h.
#pragma once

#include <jni.h>

#include "framework/portico_export.h"

// Looks up every class of the cache and makes a global reference of it,
// then every method id, in their fixed order: 0, or -1 at the first that
// cannot be found (a pending Java exception is cleared).  0 at once when
// the cache is already built.
PORTICO_API int InitIds(JNIEnv* env);
// Releases the cache's class references and the external references and
// clears the cache, so that the next InitIds builds it anew.
PORTICO_API void DestroyIds(JNIEnv* env);
// Hands a global reference to the cache, which releases it in DestroyIds.
PORTICO_API void AddExternalGlobalref(jclass reference);

// What the value helpers read: the class references and method ids.  Only
// valid while the cache is built; the helpers read it under the cache's
// shared lock (WebIdsReader).
struct WebIds {
    jclass vector = nullptr, date = nullptr, longClass = nullptr, doubleClass = nullptr, booleanClass = nullptr,
           stringBuffer = nullptr, timeZone = nullptr, calendar = nullptr, jniBoolean = nullptr, jniInt = nullptr,
           jniLong = nullptr;
    jmethodID vectorAddElement = nullptr;
    jmethodID dateFromFields = nullptr, dateFromMillis = nullptr;
    jmethodID longInit = nullptr, longValue = nullptr;
    jmethodID doubleInit = nullptr, doubleValue = nullptr;
    jmethodID booleanInit = nullptr;
    jmethodID stringBufferAppend = nullptr;
    jmethodID timeZoneGet = nullptr;
    jmethodID calendarGetInstance = nullptr, calendarSet = nullptr, calendarGetTime = nullptr;
    jmethodID jniBooleanSet = nullptr, jniIntSet = nullptr, jniLongSet = nullptr;
};

// Holds the cache's shared lock for as long as it lives: DestroyIds waits
// until no helper reads the ids.
class WebIdsReader {
public:
    WebIdsReader();
    ~WebIdsReader();
    WebIdsReader(const WebIdsReader&) = delete;
    WebIdsReader& operator=(const WebIdsReader&) = delete;
    const WebIds& ids() const;
    // False before InitIds succeeded and after DestroyIds.
    bool built() const;
};

// The registry of web sessions: session id to CThinClient (the registry
// does not own the clients), the list of sessions that were disconnected by
// force, the look-ups that answer 200 (unknown session), 204 (disconnected
// by force) and -469 (the server no longer knows the client), and the
// disconnections that end a session and delete its temporary files.  A
// lock guards the tables, because a threaded web server calls at once.
#pragma once

#include <jni.h>

#include "framework/portico_export.h"
#include "platform/cstring.h"

class CThinClient;

constexpr long ZAV_WEB_UNKNOWN_SESSION = 200;
constexpr long ZAV_WEB_SESSION_FORCED_OFF = 204;
constexpr long ZAV_WEB_SESSION_DISCONNECTED = -469;
// The longest session id accepted for its temporary files.
constexpr int ZAV_WEB_SESSION_ID_MAX = 128;

// A place in the registry's walk: the id of the entry it stands on, or
// null past the last.  An entry removed meanwhile is stepped over.
struct PORTICO_API CWebSessionPosition {
    CString key;
    bool atEnd = true;
    explicit operator bool() const { return !atEnd; }
};

PORTICO_API void AddClient(const char* sessionId, CThinClient* client);
PORTICO_API void RemoveClient(const char* sessionId);
PORTICO_API void RemoveAllClients();
PORTICO_API CWebSessionPosition GetStartClientPosition();
PORTICO_API void GetNextClient(CWebSessionPosition& position, CString& sessionId, CThinClient*& client);

PORTICO_API long GetClient(const char* sessionId, CThinClient*& client);
PORTICO_API long GetClient(JNIEnv* env, jstring sessionId, CThinClient*& client);
PORTICO_API long GetValidClient(JNIEnv* env, jstring sessionId, CThinClient*& client);

// Deletes the client (when not null) and the session's files: the regular
// files whose names begin with the folder text's last part followed by the
// session id, in the folder that the text names (the text is joined with
// the id as it stands).  Links and folders are left alone, and a session id
// that is not a plain token (letters, digits, "_", "-", at most
// ZAV_WEB_SESSION_ID_MAX) deletes no file.  Every registry entry of the
// deleted client is removed.  Always 0.
PORTICO_API int DisconnectClient(CThinClient* client, const char* sessionId, const char* folder);
PORTICO_API int DisconnectClient(JNIEnv* env, CThinClient* client, const char* sessionId, jstring folder);
// DisconnectClient, then the id goes to the head of the forced list.
PORTICO_API int DisconnectClientByForce(JNIEnv* env, CThinClient* client, const char* sessionId, jstring folder);
PORTICO_API int WasSessionDisconnectedByForce(const char* sessionId);
// Removes the first occurrence of the id from the forced list.
PORTICO_API void ClearSessionDisconnectedByForceStatus(const char* sessionId);

// True for a plain token: letters, digits, "_" and "-", 1 to
// ZAV_WEB_SESSION_ID_MAX characters.
PORTICO_API bool IsPlainSessionId(const char* sessionId);

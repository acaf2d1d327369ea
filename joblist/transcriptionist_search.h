// The transcriptionist chooser's decisions as plain C++: the search for
// voice users that hold a transcription profile (one DISTINCT select over
// the voice user, profile and site tables), the typed client login matched
// with LIKE where its own "%", "_" and "[" are taken literally, the online
// column asked of the server for every row, and the padded sort of the Id
// column.
#pragma once

#include "common/records.h"
#include "dbclient/tables.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

class CDBPool;
class CServerRpcConnection;

// The stored width of a voice login (a user id): a longer typed login is
// refused, never cut (cut, it could name another user).
constexpr int TRANSCRIPTIONIST_LOGIN_CHARS = 25;

struct TranscriptionistSearch {
    bool siteSelected = false;
    int32_t site = 0;   // the site's UniqueId when siteSelected
    CString voiceLogin;  // matched whole, in the stored form of ids
    CString clientLogin; // contained in ImportAccountName, or equal with exact
    int exact = 0;
};

// The rows found (UserId unpadded): 1 when the select ran, 0 when it failed
// or the voice login is longer than its stored width (rows empty then).
int SearchTranscriptionists(CDBPool* pool, const TranscriptionistSearch& search,
                            std::vector<_VoiceUserBioFixedRecord>& rows);

// A typed text as a LIKE pattern that matches the text itself.
CString EscapeLikeText(const CString& text);

// The Id column's sort key: the text right-justified in 25 characters.
CString PaddedSortKey(const CString& id);

// The site's Id text ("" when it cannot be read).
CString ReadSiteIdText(CDBPool* pool, int32_t site);

// "Yes" or "No" per row as the server answers IsUserLoggedOn(site id, user
// id, 2) for each.
std::vector<CString> CheckTranscriptionistsOnline(CServerRpcConnection* rpc, const CString& siteId,
                                                  const std::vector<_VoiceUserBioFixedRecord>& rows);

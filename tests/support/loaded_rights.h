// Test equipment: the user-rights object a logon leaves, for the tests whose
// subject is not the rights: loaded, every option of the job-list program
// granted, no search mask (the queries list every job).
#pragma once

#include "ui/privilege.h"
#include "ui/sonvale_security.h"

inline const SonvaleSecurity& EveryJobListRight()
{
    static const SonvaleSecurity rights = [] {
        // The base object's fetch answers 0 with a zero record: loaded.
        SonvaleSecurity loaded(CT_DOCKETRY, "", "tester", "", "", 3);
        loaded.LoadUser();
        for (int option = 0; option < GetPrivilegeCount(CT_DOCKETRY); ++option) loaded.SetOption(option);
        return loaded;
    }();
    return rights;
}

// The texts of the job edit, external job and statistics dialogs: the
// resource chain first, then the dialogs' built-in table.
#pragma once

#include "platform/cstring.h"

enum JobDialogTextId : unsigned {
    IDS_STAT_DATA = 61451,
    IDS_STAT_TOTAL = 61452,
    IDS_STAT_AVERAGE = 61453,
    IDS_SITE_MUST_BE_SELECTED = 61477,
    IDS_UNIT_LINES = 61510,
    IDS_UNIT_SECONDS = 61511,
    IDS_VALUE_TOO_LONG = 61512,
    IDS_EXTERNAL_NO_JOB_NUMBER = 61513,
    IDS_EXTERNAL_NO_TIME_ZONE = 61514,
    IDS_EXTERNAL_NOT_CREATED = 61515,
    IDS_EXTERNAL_MAY_EXIST = 61516,
};

CString JobDialogText(unsigned id);

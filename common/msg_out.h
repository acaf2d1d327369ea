// CMsgOut: the base of every object that reports progress or diagnostic text
// to its owner through a callback.  The owner decides where the text goes;
// the object owns nothing.
#pragma once

#include "platform/cobject.h"
#include "platform/export.h"

// The text callback and the text-with-value callback; their results are not
// used.
typedef unsigned long (*MSGOUTFUNCTION)(const char* text);
typedef unsigned long (*MSGOUTFUNCTION2)(unsigned long userValue, const char* text);

class ZAV_API CMsgOut : public CObject {
    DECLARE_DYNAMIC(CMsgOut)
public:
    CMsgOut();
    ~CMsgOut() override;

    void SetMsgOutFunction(MSGOUTFUNCTION function);
    void SetMsgOutFunction(MSGOUTFUNCTION2 function, unsigned long userValue);
    MSGOUTFUNCTION GetMsgOutFunction() const { return m_pMsgOutFunction; }

    // Formats one text (at most 900 characters, a longer one is cut) and
    // hands it to the text callback, else to the text-with-value callback.
    // Never throws.
    void MsgOut(const char* format, ...) ZAV_PRINTF(2, 3);

protected:
    MSGOUTFUNCTION m_pMsgOutFunction = nullptr;
    MSGOUTFUNCTION2 m_pMsgOutFunction2 = nullptr;
    unsigned long m_dwUserValue = 0;
};

// CTMVString: strings by id.
#include "common/tmv_string.h"

// The load result is dropped, so an id without text gives an empty string.
CTMVString::CTMVString(int id, int module) { LoadResString(id, module); }

int CTMVString::LoadResString(int id, int /*module*/)
{
    return LoadString(static_cast<UINT>(id)) ? 1 : 0;
}

CTMVString CTMVString::LeftEx(CTMVString& head, int n) const
{
    if (IsEmpty())
        return CTMVString();
    // Splits at n: "abcdef" with n = 2 puts "ab" in head and returns "cdef".
    head = Left(n);
    return CTMVString(Right(GetLength() - n));
}

CTMVString CTMVString::MidEx(int start, int count) const
{
    if (start >= GetLength())
        return CTMVString();
    return CTMVString(Mid(start, count));
}

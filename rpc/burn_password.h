// The password of the client types that log on with the server's burning
// number instead of a user's own: the number's bits rotated right by a
// count that the server's check shares, written as an unsigned decimal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kBurnPasswordRotation = 13;

// The registration client types whose password comes from the number.
constexpr bool IsBurnPasswordClientType(int registrationClientType)
{
    return registrationClientType == 115 || registrationClientType == 116;
}

inline std::string BurnPasswordFromNumber(uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(std::rotr(number, kBurnPasswordRotation)));
    return text;
}

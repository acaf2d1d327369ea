// A method's own parameter as the NDR argument list of a call takes it:
// a pointer as it is (the run time neither frees nor keeps it), a value by
// its address (the method's parameter lives until the call returns).
#pragma once

#include <type_traits>

template <typename T>
void* ZavArgSlot(T& v)
{
    if constexpr (std::is_pointer_v<T>) {
        return const_cast<void*>(static_cast<const void*>(v));
    } else {
        static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8, "a parameter is a scalar or a pointer");
        return &v;
    }
}

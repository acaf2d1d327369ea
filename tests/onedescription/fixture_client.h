// A client class built from the fixture description (fixture.idl): its
// methods are the generated ones; its Call only notes what it was given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"
#include "rpc/server_main_procedures.h"
#include "onedescription/fixture_client_types.h"
#include "onedescription/fixture_opnums.h"

class CFixtureClient {
public:
#include "onedescription/fixture_client_decls.inc"

    uint16_t lastOpnum = 0xFFFF;
    size_t lastArgCount = 0;
    const void* lastFirstArg = nullptr;

private:
    template <typename... A>
    long Call(uint16_t opnum, A... a)
    {
        lastOpnum = opnum;
        lastArgCount = sizeof...(A);
        const void* args[] = {Address(a)..., nullptr};
        lastFirstArg = args[0];
        return 7;
    }
    template <typename T>
    static const void* Address(T v)
    {
        if constexpr (std::is_pointer_v<T>) return v;
        else return nullptr;
    }
};

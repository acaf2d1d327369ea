/* Patchwell's functions for programs without the client framework: one
   global connection (AU_Connect ... AU_Disconnect) or one whole upgrade
   step (DoUpgrade), with plain C linkage. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define PATCHWELL_C_API __attribute__((visibility("default")))

/* Binds the global connection to the upgrade server; 0 or the binding's
   status. */
PATCHWELL_C_API long AU_Connect(const char* address, const char* protocol);
/* Runs the self-upgrade package, then the given one; -324 without a
   connection, else 0.  The watcher is not started. */
PATCHWELL_C_API long AU_Upgrade(const char* product, const char* application, unsigned long unused1,
                                unsigned long unused2);
/* The files downloaded so far; -324 without a connection, else 0. */
PATCHWELL_C_API long AU_GetUpdatedFileCount(long* count);
PATCHWELL_C_API long AU_Disconnect(void);
/* One upgrade step with the registry's server settings: 1 when the caller
   may go on, 0 when files were downloaded and the watcher was started. */
PATCHWELL_C_API int DoUpgrade(int clientType, const char* product, const char* application);
/* Puts Patchwell's texts into the program's string chain. */
PATCHWELL_C_API void AddPatchwellDLLToResourceChain(void);

#ifdef __cplusplus
}
#endif

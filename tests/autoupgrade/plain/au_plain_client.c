/* A plain C program that uses Patchwell without the framework:
     au_plain_client exports ADDRESS PRODUCT APPLICATION
       AU_Connect, AU_Upgrade, AU_GetUpdatedFileCount, AU_Disconnect;
       prints "connect R", "upgrade R", "count R N", "disconnect R"
     au_plain_client doupgrade CLIENTTYPE PRODUCT APPLICATION
       DoUpgrade with the registry's server settings; prints "doupgrade R" */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "autoupgrade/patchwell_c.h"

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "exports") == 0) {
        long count = -1;
        printf("before %ld\n", AU_GetUpdatedFileCount(&count));
        printf("connect %ld\n", AU_Connect(argv[2], "ncacn_ip_tcp"));
        printf("upgrade %ld\n", AU_Upgrade(argv[3], argv[4], 0, 0));
        long r = AU_GetUpdatedFileCount(&count);
        printf("count %ld %ld\n", r, count);
        printf("disconnect %ld\n", AU_Disconnect());
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "doupgrade") == 0) {
        printf("doupgrade %d\n", DoUpgrade(atoi(argv[2]), argv[3], argv[4]));
        return 0;
    }
    fputs("usage: au_plain_client exports ADDRESS PRODUCT APPLICATION | doupgrade TYPE PRODUCT APPLICATION\n", stderr);
    return 2;
}

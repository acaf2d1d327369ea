// Registration of the test server's service interfaces.
#include "testserver/service_interfaces.h"

void RegisterServiceInterfaces(dcerpc::RpcServer& /*server*/) {}

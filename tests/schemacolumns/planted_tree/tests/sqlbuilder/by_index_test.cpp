// Not built: the statement builder's own tests call it by index on purpose,
// an invalid index among them; nothing here is refused.
#include "dbclient/tables.h"

namespace {

void Select(CSiteTable& site, char* name)
{
    site.SetSelect(0, 2, name);
    site.AddToWhere(0, 45, "=", "x");
}

}  // namespace

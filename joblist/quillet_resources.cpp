// The program's string table joins the resource chain when the program
// loads, ahead of Portico's and ZAVCommon's; the help pages' dialog rows
// join the shared help map.
#include "joblist/quillet_resources.h"

#include "platform/resources.h"
#include "ui/wx_dialog.h"
#include "common/resource_layers.h"

extern const ResourceString g_quilletStrings[];
extern const std::size_t g_quilletStrings_count;

namespace {

struct QuilletResources {
    QuilletResources() { RegisterStringTable(ResourceLayer::Program, g_quilletStrings, g_quilletStrings_count); }
};
const QuilletResources g_quilletResources;

}  // namespace

void AddQuilletHelpIds()
{
    for (std::size_t i = 0; i < g_quilletHelpPages_count; ++i) {
        const QuilletHelpPage& page = g_quilletHelpPages[i];
        if (page.templateId != 0) CXDialog::m_dwHelpMap.Add({page.templateId, page.context});
    }
}

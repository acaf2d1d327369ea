// The job commands Listen, Listen and View Notes and Download: the plain
// commands of joblist/listen_download.h over the window's Listen host.
#include "joblist/job_commands.h"

#include "joblist/listen_download.h"

namespace {

void RunListenCommand(IJobListHost& host, CJobListManager& manager, int command)
{
    IListenHost* windows = host.GetListenHost();
    if (!windows) return;
    CListenCommands commands(*windows, manager.GetRpc());
    if (command == ID_JOB_DOWNLOAD) commands.OnJobDownload();
    else commands.OnJobListen(command == ID_JOB_LISTEN_NOTES ? 1 : 0);
}

}  // namespace

void JobCommands::OnJobListen() { RunListenCommand(m_host, m_manager, ID_JOB_LISTEN); }

void JobCommands::OnJobListenNotes() { RunListenCommand(m_host, m_manager, ID_JOB_LISTEN_NOTES); }

void JobCommands::OnJobDownload() { RunListenCommand(m_host, m_manager, ID_JOB_DOWNLOAD); }

// The job-list program's resource and command ids: the main frame and its
// toolbar, the document templates, and the commands of the menus.  The
// command ids are also the ids of their prompt strings in the program's
// string table.
#pragma once

// The main frame (menu, title) and the toolbar's bitmap.
constexpr int IDR_MAINFRAME = 128;
// The document templates: the job list and the report list.
constexpr int IDR_JOBLIST_TEMPLATE = 129;
constexpr int IDR_REPORTLIST_TEMPLATE = 130;

// The class library's standard commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_INDEX = 57666;
constexpr int ID_HELP_USING = 57668;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
constexpr int ID_DEFAULT_HELP = 57671;
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
constexpr int ID_VIEW_REFRESH = 32781;
constexpr int ID_HELP_CONTENTS = 32813;
constexpr int ID_HELP_USINGHELP = 32814;
constexpr int ID_FILE_CONNECT = 32826;
constexpr int ID_FILE_UPLOAD_CLIENT_LOG = 32841;

// The main frame's toolbar window.
constexpr int AFX_IDW_TOOLBAR = 59392;

// The system help commands of the help hook.
constexpr unsigned HELP_CONTEXT = 1;
constexpr unsigned HELP_INDEX = 3;
constexpr unsigned HELP_HELPONHELP = 4;
constexpr unsigned HELP_FINDER = 11;

// The program's own strings (beside the command prompts).
constexpr int IDS_QUILLET_MENU_FILE = 1001;
constexpr int IDS_QUILLET_MENU_HELP = 1002;
constexpr int IDS_QUILLET_JOBLIST_TITLE = 1003;
constexpr int IDS_QUILLET_REPORTLIST_TITLE = 1004;
constexpr int IDS_QUILLET_HELP_TITLE = 1005;

// The toolkit takes menu and tool ids below 32767 only: a command's window
// id is its id's low 15 bits, which keeps the program's commands apart.
constexpr int WxId(int command) { return command & 0x7FFF; }
static_assert(WxId(ID_FILE_CONNECT) != WxId(ID_FILE_NEW) && WxId(ID_APP_EXIT) == 24897);

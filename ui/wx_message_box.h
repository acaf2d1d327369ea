// Message boxes and the active window on the window toolkit.
#pragma once

#include "platform/message_box.h"

class ZAV_API WxMessageBoxPresenter : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxCall& call) override;
};

// The toolkit's box style and icon for a Windows message-box style.
ZAV_API long WxMessageBoxStyle(UINT style);

// Installs the toolkit's presenter and active-window provider for the
// process (call once the toolkit runs); Uninstall puts the recording
// presenter back.
ZAV_API void InstallWindowMessageBoxes();
ZAV_API void UninstallWindowMessageBoxes();

#include "gui/run/run_bridge.h"

#include "gui/dialogs.h"

namespace korvel {

WarnFn warn_on_interface_thread(InterfaceThread& interface_thread, Dialogs& dialogs,
                                QWidget* parent, const Flag* stop) {
    QPointer<QWidget> owner(parent);
    return [&interface_thread, &dialogs, owner, stop](const QString& title, const QString& text) {
        interface_thread.call(
            [&dialogs, owner, title, text] {
                dialogs.warning(owner.data(), title, text);
                return true;
            },
            stop);
    };
}

} // namespace korvel

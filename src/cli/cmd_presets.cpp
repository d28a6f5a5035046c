/*
 * Lists, saves or deletes stored parameter presets, with the first argument choosing the action.
 * Each action takes what it knows from the remaining arguments and then insists on the exact
 * number left. A wrong command line throws UsageError, while a store that fails on saving or
 * deleting is reported with exit code 1.
 */
#include "cli/cli.h"
#include "cli/settings_options.h"
#include "presets/preset_store.h"

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The arguments left once the options are taken; "--" ends the options.
QStringList positionals(QStringList args) {
    reject_unknown_options(args);
    args.removeOne(u"--"_s);
    return args;
}

// Checks the count before the content, since first() needs an element. An empty name, as from a
// quoted empty argument, is refused here before it reaches the store.
QString one_name(const QStringList& args, const QString& action) {
    if (args.size() != 1)
        throw UsageError(u"presets %1 needs exactly one NAME"_s.arg(action).toStdString());
    if (args.first().isEmpty())
        throw UsageError(u"presets %1 needs a NAME that is not empty"_s.arg(action).toStdString());
    return args.first();
}

int fail(Context& context, const QString& text) {
    context.err << u"korvel-stamp-cli: "_s << text << u'\n';
    return EXIT_FAILED;
}

} // namespace

int cmd_presets(Context& context, const QStringList& args) {
    if (args.isEmpty())
        throw UsageError("presets needs an action: list, save NAME or delete NAME");
    const QString& action = args.first();
    QStringList rest = args.mid(1);
    const PresetStore store(system_state_location());
    if (action == u"list"_s) {
        // Options are refused here too, as positionals throws for any that is left.
        if (!positionals(rest).isEmpty())
            throw UsageError("presets list takes no arguments");
        for (const QString& name : store.list_presets())
            context.out << name << u'\n';
        return EXIT_OK;
    }
    if (action == u"save"_s) {
        Settings settings;
        // The settings options have to be taken out before the name is read, or positionals would
        // reject them as unknown.
        take_settings_options(rest, settings, store);
        const QString typed = one_name(positionals(rest), action);
        try {
            context.out << u"方案已保存："_s << store.save(typed, settings) << u'\n';
        } catch (const std::exception& e) {
            return fail(context, u"保存方案失败："_s + QString::fromUtf8(e.what()));
        }
        return EXIT_OK;
    }
    if (action == u"delete"_s) {
        const QString name = one_name(positionals(rest), action);
        try {
            // A result of false means that there was no such preset; that counts as a failure, so
            // a script can tell it from a deletion.
            if (!store.remove(name))
                return fail(context, u"未找到方案："_s + name);
        } catch (const std::exception& e) {
            return fail(context, u"删除失败："_s + QString::fromUtf8(e.what()));
        }
        return EXIT_OK;
    }
    // Reached only when no action matched, as each branch above returns or throws.
    throw UsageError(
        u"unknown presets action '%1'; use list, save NAME or delete NAME"_s.arg(action)
            .toStdString());
}

} // namespace korvel::cli

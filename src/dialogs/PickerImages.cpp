#include "dialogs/PickerImages.h"

#include <QString>

#include <array>

// Outside any namespace: the macro declares the resource's registration function.
static void LoadDialogResources()
{
    // The resources live in a static library: nothing else would pull them into the program.
    Q_INIT_RESOURCE(dialogs);
}

QIcon PickerImage(int index)
{
    static const std::array<QIcon, 8> images = [] {
        LoadDialogResources();
        const std::array<const char*, 8> names = {"pick-all", "pick-none", "pick-listed",
            "pick-some", "pick-nosubs", "check-on", "check-off", "legend-all"};
        std::array<QIcon, 8> loaded;
        for (size_t i = 0; i < names.size(); ++i) {
            const QString path
                = QStringLiteral(":/dialogs/icons/%1.svg").arg(QLatin1String(names[i]));
            loaded[i].addFile(path, QSize(), QIcon::Normal);
            loaded[i].addFile(path, QSize(), QIcon::Selected);
        }
        return loaded;
    }();
    if (index < 0 || index >= int(images.size()))
        return QIcon();
    return images[size_t(index)];
}

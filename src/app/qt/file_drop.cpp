#include "app/qt/file_drop.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace lumipad {

std::optional<std::string> droppedFileName(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return std::nullopt;
    const QUrl& url = urls.front();
    // A file address naming another host is not on this machine, whatever its scheme says.
    if (!url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

}  // namespace lumipad

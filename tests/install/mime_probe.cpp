// Prints the MIME type the desktop's database gives each file: "content:PATH" by its bytes alone,
// "name:PATH" by its name alone. One line each: PATH, the way, the type's name.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  const QMimeDatabase database;
  for (const QString& arg : QCoreApplication::arguments().mid(1)) {
    const bool byContent = arg.startsWith("content:");
    const QString path = arg.mid(arg.indexOf(':') + 1);
    const QMimeType type =
        database.mimeTypeForFile(path, byContent ? QMimeDatabase::MatchContent : QMimeDatabase::MatchExtension);
    out << path << '\t' << (byContent ? "content" : "name") << '\t' << type.name() << '\n';
  }
  return 0;
}

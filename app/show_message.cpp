/*
 * Builds the text from the number and the document's current pattern count, and shows it over
 * whichever window is active at that moment.
 */
#include "app/show_message.h"

#include <QApplication>

#include "document/messages.h"
#include "platform/message_box.h"

namespace kv {

int ShowMessage(Document& doc, int number) {
  if (number == 100) doc.unknownKeyPlayed = false;
  const QString text = QString::fromStdString(MessageText(number, doc.patternCount));
  return ShowMessageBox(QApplication::activeWindow(), text, "Kelvorama Professional", BoxButtons::Ok,
                        BoxIcon::Exclamation);
}

}  // namespace kv

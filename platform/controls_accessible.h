// What assistive tools (screen readers) are told about the controls of a table: a name and a
// description where the control shows none itself, the caption that names a list or field (a
// labelled-by relation), read-outs whose caption is their name and whose value is their text,
// and groups of controls that belong together. UI thread only.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

// The control `id` of `parent` is announced as `name`, and shows it as its hover tip.
KVPLATFORM_EXPORT void NameControl(const QWidget* parent, int id, const QString& name,
                                   const QString& description = QString());

// The static `captionId` names the control `controlId`: "Song Vector:" names the list "Song Vector".
KVPLATFORM_EXPORT void LabelControl(const QWidget* parent, int captionId, int controlId);

// The static `fieldId` is a read-out: named by the caption `captionId`, its shown value as its text,
// and every change of its value announced.
KVPLATFORM_EXPORT void MakeReadout(const QWidget* parent, int captionId, int fieldId);
// A read-out without a caption, named `name` (the play indicator, a picture).
KVPLATFORM_EXPORT void MakeReadout(const QWidget* parent, int fieldId, const QString& name);
// What a read-out that shows a picture says instead of a text; announced when it changes.
KVPLATFORM_EXPORT void SetReadoutText(const QWidget* parent, int fieldId, const QString& text);

// A transparent child of `parent` at `geometry` that assistive tools see as one group named `name`;
// controls made in it count as `parent`'s own (FindControl finds them, they report to `parent`).
KVPLATFORM_EXPORT QWidget* CreateControlGroup(QWidget* parent, const QString& name, QRect geometry);
KVPLATFORM_EXPORT bool IsControlGroup(const QObject* object);

// A caption's text as a name: without its mnemonic marks, trailing colon and doubled spaces.
KVPLATFORM_EXPORT QString CaptionAsName(const QString& caption);

// Registers the interfaces with Qt's accessibility; calls after the first do nothing.
void InstallControlAccessibility();
// A control just made from a table row gets its interface (its buttons refuse actions behind a modal
// dialog).
void DescribeTableControl(QWidget* control);
// A static's text changed from `before`: read-outs announce it.
void AnnounceTextChange(QWidget* control, const QString& before);

}  // namespace kv

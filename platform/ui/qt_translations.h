#pragma once
// Qt's own texts (the Yes / No / OK / Cancel buttons, the open and save dialogs,
// the colour chooser) in the interface language: the translations Qt ships
// (Debian's qt6-translations-l10n) are loaded for Simplified Chinese and taken
// away again for English. The default locale follows: Chinese (China) for
// Simplified Chinese, the system's for English.
namespace qz::ui {

// True when the texts are in the language asked for (English needs nothing).
bool UseQtTranslations(bool chinese);

}  // namespace qz::ui

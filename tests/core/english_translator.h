// The core's English translation, built with the core, installed for the
// length of a test and taken out again, so that the other tests of the
// process keep the Chinese texts.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace vantrel {

class EnglishTranslator {
  public:
    EnglishTranslator()
        : loaded_(translator_.load(QStringLiteral("vantrel_core_en"),
                                   QStringLiteral(VANTREL_BUILD_TRANSLATIONS))) {
        if (loaded_) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    ~EnglishTranslator() { QCoreApplication::removeTranslator(&translator_); }
    EnglishTranslator(const EnglishTranslator&) = delete;
    EnglishTranslator& operator=(const EnglishTranslator&) = delete;

    bool Loaded() const { return loaded_; }

  private:
    QTranslator translator_;
    bool loaded_;
};

}  // namespace vantrel

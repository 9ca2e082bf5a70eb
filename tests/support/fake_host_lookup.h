// A resolver for the window tests, so that none depends on the machine's:
// names in `answers` are answered on the next turn of the event loop (even
// after an abort, as a real lookup that had already finished may be), other
// names never. It records what was asked and aborted.
#pragma once

#include <map>
#include <vector>

#include <QHostInfo>
#include <QPointer>
#include <QTimer>

#include "transport/host_address.h"

class FakeHostLookup final : public vantrel::HostLookup {
  public:
    int Start(const QString& name, QObject* context, Done done) override {
        const int id = ++lastId_;
        asked.push_back(name);
        contexts.emplace_back(context);
        const auto answer = answers.find(name);
        if (answer != answers.end()) {
            QHostInfo info(id);
            info.setHostName(name);
            info.setAddresses({QHostAddress(answer->second)});
            QTimer::singleShot(0, context, [info, done = std::move(done)] { done(info); });
        }
        return id;
    }
    void Abort(int id) override { aborted.push_back(id); }

    std::map<QString, QString> answers;  // name -> IPv4 address
    std::vector<QString> asked;
    std::vector<QPointer<QObject>> contexts;  // each lookup's receiver, null once freed
    std::vector<int> aborted;

  private:
    int lastId_ = 0;
};

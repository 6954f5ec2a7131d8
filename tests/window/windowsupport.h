#pragma once

#include "batch/interfaces.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kelbrin::test {

// Stands in for the message boxes: records every text and answers the
// questions from a queue (OK once it runs out).
class RecordingPrompts : public Prompts {
public:
    void error(const std::string& text) override { boxes.push_back("error: " + text); }
    void information(const std::string& text) override { boxes.push_back("information: " + text); }
    bool askToGoOn(const std::string& text) override
    {
        boxes.push_back("question: " + text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }

    std::vector<std::string> boxes;
    std::deque<bool> answers;
    int beeps = 0;
};

}  // namespace kelbrin::test

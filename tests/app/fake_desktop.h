#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop_services.h"

// Scripted desktop services: records every message, file dialog, dialog and
// link request, and answers them from queues set up by the test. Installed
// for the life of the object.
class FakeDesktop : public ketmo::DesktopServices {
 public:
  struct Message {
    std::string text;
    ketmo::MessageIcon icon;
    ketmo::MessageButtons buttons;
  };

  FakeDesktop() { m_previous = ketmo::SetDesktopServices(this); }
  ~FakeDesktop() override { ketmo::SetDesktopServices(m_previous); }

  // --- the script ---
  // Answers of Yes/No questions, in turn (default: Yes).
  std::deque<ketmo::MessageAnswer> questionAnswers;
  // Results of file dialogs, in turn (default: cancelled).
  std::deque<ketmo::FileDialogResult> fileDialogAnswers;
  // What is done with each modal dialog, in turn: the function may change the
  // controls and returns the result, usually by calling accept() or reject()
  // (default: reject).
  std::deque<std::function<int(QDialog&)>> dialogScripts;
  // Called with each message as it is shown, before it is answered.
  std::function<void(const std::string&)> onMessage;
  // Link services.
  bool openUrlSucceeds = true;
  bool htmlHandlerPresent = false;
  std::string htmlHandlerCommand;
  bool startProcessSucceeds = true;

  // --- what was shown ---
  std::vector<Message> messages;
  std::vector<ketmo::FileDialogRequest> fileDialogs;
  int dialogsRun = 0;
  std::vector<std::string> openedUrls;
  std::vector<std::vector<std::string>> startedProcesses;
  int beeps = 0;

  // Helpers for the common answers.
  void AnswerOpen(const std::string& path) { fileDialogAnswers.push_back({true, path, 1}); }
  void AnswerSave(const std::string& path, int filterIndex) { fileDialogAnswers.push_back({true, path, filterIndex}); }
  void CancelFileDialog() { fileDialogAnswers.push_back({false, "", 0}); }

  ketmo::MessageAnswer ShowMessage(QWidget*, const std::string& text, ketmo::MessageIcon icon,
                                   ketmo::MessageButtons buttons) override {
    messages.push_back({text, icon, buttons});
    if (onMessage) onMessage(text);
    if (buttons == ketmo::MessageButtons::Ok) return ketmo::MessageAnswer::Ok;
    // Unscripted, the box's default button answers.
    if (questionAnswers.empty()) {
      return buttons == ketmo::MessageButtons::YesNoDefaultNo ? ketmo::MessageAnswer::No : ketmo::MessageAnswer::Yes;
    }
    const ketmo::MessageAnswer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
  }

  ketmo::FileDialogResult RunFileDialog(QWidget*, const ketmo::FileDialogRequest& request) override {
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) return {};
    const ketmo::FileDialogResult answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
  }

  int RunDialog(QDialog& dialog) override {
    ++dialogsRun;
    if (dialogScripts.empty()) {
      dialog.reject();
      return dialog.result();
    }
    auto script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    return script(dialog);
  }

  bool OpenUrl(const std::string& target) override {
    openedUrls.push_back(target);
    return openUrlSucceeds;
  }
  bool ReadHtmlHandlerCommand(std::string& command) override {
    if (!htmlHandlerPresent) return false;
    command = htmlHandlerCommand;
    return true;
  }
  bool StartProcess(const std::vector<std::string>& arguments) override {
    startedProcesses.push_back(arguments);
    return startProcessSucceeds;
  }
  void Beep() override { ++beeps; }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Message& m : messages) texts.push_back(m.text);
    return texts;
  }

 private:
  ketmo::DesktopServices* m_previous = nullptr;
};

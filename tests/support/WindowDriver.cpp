#include "support/WindowDriver.h"

namespace zarvo::test
{

juce::String getVisibleName (juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        return button->getButtonText();

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->getText();

    return component.getName();
}

juce::StringArray getButtonTexts (juce::Component& root)
{
    juce::StringArray texts;

    for (auto* button : findAll<juce::Button> (root))
        texts.add (button->getButtonText());

    return texts;
}

juce::Component* getTopModal()
{
    return juce::Component::getCurrentlyModalComponent (0);
}

bool clickButton (juce::Component& root, const juce::String& text)
{
    for (auto* button : findAll<juce::Button> (root))
    {
        if ((button->getButtonText() == text || button->getName() == text) && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    if (auto* peer = component.getPeer())
        return peer->handleKeyPress (key);

    return component.keyPressed (key);
}

juce::String getAlertMessage (juce::AlertWindow& alert)
{
    // The box keeps "title. message" in a label of its own, for screen readers.
    const auto prefix = alert.getName() + ". ";

    for (auto* label : findAll<juce::Label> (alert))
        if (label->getText().startsWith (prefix))
            return label->getText().substring (prefix.length());

    return {};
}

juce::StringArray shownAlerts (bool withIcon)
{
    juce::StringArray alerts;
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = modal.getNumModalComponents(); --i >= 0;)
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)); alert != nullptr && alert->isVisible())
        {
            auto text = alert->getName() + ": " + getAlertMessage (*alert);

            if (withIcon)
                text << (alert->getAlertType() == juce::MessageBoxIconType::WarningIcon ? " (warning)"
                       : alert->getAlertType() == juce::MessageBoxIconType::InfoIcon    ? " (information)"
                                                                                        : " (other)");

            alerts.add (text);
        }
    }

    return alerts;
}

void dismissAllModals()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessagesUntil ([] { return getTopModal() == nullptr; }, 2000);
    runMessagesFor (20);
}

//==============================================================================
ModalAnswerer::ModalAnswerer (juce::String text, int answers)
    : buttonText (std::move (text)),
      maxAnswers (answers)
{
    startTimer (20);
}

ModalAnswerer::~ModalAnswerer()
{
    stopTimer();
}

void ModalAnswerer::timerCallback()
{
    auto* modal = getTopModal();

    if (modal == nullptr || ! modal->isShowing() || modal == lastAnswered.getComponent())
        return;

    const auto title = modal->getName();
    juce::String message;

    if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal))
        message = getAlertMessage (*alert);

    if (! clickButton (*modal, buttonText))
        return;

    lastAnswered = modal;
    titles.add (title);
    messages.add (message);

    if (titles.size() >= maxAnswers)
        stopTimer();
}

} // namespace zarvo::test

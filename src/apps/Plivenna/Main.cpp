/*
 * Starts the JUCE application with MyZarvoApplication as its application class.
 */
#include "MyZarvoApplication.h"

START_JUCE_APPLICATION (MyZarvoApplication)

// The timeline's panes that view resources name by class ID, for the application's registry.
#pragma once

void RegisterTimelineClasses();

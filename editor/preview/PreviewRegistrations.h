// Registers the composite preview window and the panes of its view resource.
#pragma once

void RegisterPreviewClasses();

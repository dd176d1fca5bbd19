// The framework's standard registrations, made by the editor application before its own: the
// appearance controls, their implementations and the framework's views, windows and
// attachments, each under its class ID.
#pragma once

void RegisterFrameworkClasses();

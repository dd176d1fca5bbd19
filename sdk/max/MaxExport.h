// Which of the 3D program's libraries a declaration comes from: core, geom, mesh, bmm or maxutil.
// A library's own sources define its MAX_BUILDING_* name and export; everyone else imports.
#pragma once

#ifdef MAX_BUILDING_CORE
#define CoreExport __declspec(dllexport)
#else
#define CoreExport __declspec(dllimport)
#endif

#ifdef MAX_BUILDING_GEOM
#define GeomExport __declspec(dllexport)
#else
#define GeomExport __declspec(dllimport)
#endif

#ifdef MAX_BUILDING_MESH
#define MeshExport __declspec(dllexport)
#else
#define MeshExport __declspec(dllimport)
#endif

#ifdef MAX_BUILDING_BMM
#define BMMExport __declspec(dllexport)
#else
#define BMMExport __declspec(dllimport)
#endif

#ifdef MAX_BUILDING_UTIL
#define UtilExport __declspec(dllexport)
#else
#define UtilExport __declspec(dllimport)
#endif

#ifndef RUNTIMESEARCH_H
#define RUNTIMESEARCH_H

#include "platform.h"

#include <QString>

#include <optional>

// The places a Java runtime is looked for. The system's own are the
// defaults; a test overrides what it has to stand in for (the registry).
class RuntimeSources
{
public:
    virtual ~RuntimeSources() = default;

    // A value below the JavaSoft "Java Runtime Environment" key in one view
    // of the registry; an empty subkey names that key itself.
    virtual std::optional<QString> registryValue(Platform::RegistryView view, const QString &subkey,
                                                 const QString &valueName) const;
    virtual std::optional<QString> javaHome() const;
    virtual bool exists(const QString &path) const;
    virtual QString executableSuffix() const;
    // Whether "java -version", found by the program search, runs and exits
    // with code 0.
    virtual bool javaOnPathRuns() const;
};

// Tries the registry (its 64-bit view, then its 32-bit view), then
// JAVA_HOME, then "java" on the program search, and gives the Java
// executable of the first that yields one.
std::optional<QString> searchJavaRuntime(const RuntimeSources &sources);

#endif // RUNTIMESEARCH_H

// The record dump of the inspector: one "name = value" line per field and
// string, lists as name[i].member. A class names its members by address, so
// version gates and registration order need no second table.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/record.h"

class cDump {
public:
  explicit cDump(FILE *out) : m_Out(out) {}

  // Names the members of one record (by address) and prints its fields and
  // strings; members without a name print as field[i] / string[i].
  class cNames {
  public:
    cNames &Field(const void *p, const char *name) {
      m_Map[p] = name;
      return *this;
    }
    // Each element of an array field, as name[i].
    template <class T, size_t N>
    cNames &Array(T (&a)[N], const char *name) {
      for (size_t i = 0; i < N; ++i) m_Map[&a[i]] = std::string(name) + "[" + std::to_string(i) + "]";
      return *this;
    }
    const std::string *Find(const void *p) const {
      auto it = m_Map.find(p);
      return it == m_Map.end() ? nullptr : &it->second;
    }

  private:
    std::map<const void *, std::string> m_Map;
  };

  void Record(const std::string &prefix, cRecord &rec, const cNames &names);
  void Line(const std::string &name, const std::string &value);

  // A list: count, then each element's dump under name[i].
  template <class V, class Fn>
  void List(const std::string &prefix, const char *name, V &list, Fn describe) {
    std::string base = prefix + name;
    Line(base + ".count", std::to_string(list.size()));
    for (int i = 0; i < (int)list.size(); ++i) describe(base + "[" + std::to_string(i) + "].", list.At(i));
  }
  template <class V>
  void IntList(const std::string &prefix, const char *name, V &list) {
    std::string base = prefix + name;
    Line(base + ".count", std::to_string(list.size()));
    for (int i = 0; i < (int)list.size(); ++i) Line(base + "[" + std::to_string(i) + "]", std::to_string(list.At(i)));
  }
  // A list of texts, each shown in quotes as UTF-8.
  void StringList(const std::string &prefix, const char *name, cVector<std::string> &list);

private:
  FILE *m_Out;
};

// One kind of project file: which names it takes and how it is loaded and shown.
struct INSPECTOR {
  const char *lpKind;
  std::function<bool(const std::string &fileName)> pfnMatches;
  // Loads the file (a program path in the working folder) and dumps it; false
  // when the loader refuses the file.
  std::function<bool(const char *path, cDump &dump)> pfnInspect;
};

// True when a file name ends with tail.
bool EndsWith(const std::string &s, const char *tail);

// The kinds known to the inspector, in the order they are tried.
std::vector<INSPECTOR> &Inspectors();
void AddStageInspectors();   // stage files and the world map
void AddProjectInspectors();  // System.dat, database tables, the common palette
void AddUserInspectors();     // Option.dat, story slots, Challenge.dat, rankings, replays
void AddSettingsInspectors(); // Window.dat and Boot.dat

// Describers for records that other dumps embed.
void DescribeBlock(const std::string &prefix, cRecord &r, cDump &d);
void DescribeChara(const std::string &prefix, cRecord &r, cDump &d);
void DescribeItem(const std::string &prefix, cRecord &r, cDump &d);

// The stored flow records, as lists under a member name.
class cCond;
class cEdFlow;
class cEdFlowCmd;
void DescribeConds(const std::string &prefix, const char *name, cVector<cCond> &list, cDump &d);
void DescribeFlows(const std::string &prefix, const char *name, cVector<cEdFlow> &list, cDump &d);
void DescribeFlowCmds(const std::string &prefix, const char *name, cVector<cEdFlowCmd> &list, cDump &d);

// A stage image, in a stage file or a replay.
class cStageData;
void DescribeStage(const std::string &prefix, cStageData &r, cDump &d);

// System.dat and the rows of the ten database tables.
class cSystemData;
void DescribeSystemData(const std::string &prefix, cSystemData &r, cDump &d);

#ifndef SENSOR_FILE_COPIER_H
#define SENSOR_FILE_COPIER_H

#include <functional>
#include <string>

class XmlConfigureTool;

// Feravon's application object: copies the files that belong to the fitted
// sensor type. The hardware code comes from the machine information's text,
// the sensor type (the module id) from the module configuration under the
// product model "QAR540", and the copies from /hd1/moduleConfig/sensorFileCopy.xml:
//
//   <Configure name="...">
//     <Configure name="SensorType" force="true|false">    every root node carries "force"
//       <Configure name="16">                             one node per sensor type
//         <ConfigItem source="/path/from" dest="/path/to"/>
//
// "force" true copies every file of the type; false only those whose
// destination cannot be opened for reading. Each copy is a "cp" command line
// into a temporary file beside the destination, printed and handed to the
// command service; only a copy that the service reports done replaces the
// destination (replaceWithCopy), so a failed copy leaves it as it was
// (said on standard error).
//
// No state of its own; single-threaded. Results 1 for success, 0 for failure.
class SensorFileCopier
{
public:
    static constexpr const char* SENSOR_FILE_COPY_PATH = "/hd1/moduleConfig/sensorFileCopy.xml";

    /// What is done for one listed file of the sensor type.
    using CopyAction = std::function<void(const std::string& source, const std::string& dest, bool force)>;

    /// @returns 1 when the copies were processed, else 0 ("parseAndExecute
    /// failed" printed when the copy list could not be processed). A file
    /// that does not open is named with the tool's reason on standard error,
    /// "<path> did not open: <why>".
    int run();
    /// @returns 1 and the hardware code (findHardwareCode); 0 when the file or the code is missing.
    int getHardwareCode(std::string& code);
    /// @returns 1 and the module id of the first module record of the code;
    /// 0 when the module configuration does not open (its reason on
    /// standard error; "open failed" printed when it cannot be opened for
    /// reading at all) or gives no record for the code.
    int getSensorType(const std::string& code, int& type);
    /// Copies the files of the sensor type (copyFile for each).
    /// @returns 1 when every root node was processed; 0 when the list does
    /// not open (its reason on standard error, "open sensor.xml failed"
    /// printed) or a root node has no name or no "force" (printed).
    int parseAndExecute(int type);

    /// Calls copy for each item of every "SensorType" child named with the
    /// sensor type, in document order, with the "force" of the root node it
    /// stands under; items without source or dest are skipped (said on
    /// standard error).
    /// @returns 1, or 0 at the first root node without name or "force".
    static int walkCopyList(const XmlConfigureTool& tool, int type, const CopyAction& copy);
    /// Unless force is false and the destination opens for reading: copies
    /// source over the destination as told above; a command "cp SOURCE
    /// DEST" that would not fit is refused (said on standard error) and
    /// nothing is sent.
    static void copyFile(const std::string& source, const std::string& dest, bool force);
    /// @returns the file a copy to dest makes, as cp would: dest, or within
    /// a folder dest the file of the source's name.
    static std::string copyTargetOf(const std::string& source, const std::string& dest);
};

#endif

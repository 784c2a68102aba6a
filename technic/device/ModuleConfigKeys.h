#ifndef MODULE_CONFIG_KEYS_H
#define MODULE_CONFIG_KEYS_H

// The vocabulary of the module configuration (moduleConfig.xml): its path,
// the model node that Corvane and Feravon look for the camera's modules
// under, and the names of its nodes and properties. Constant data; every
// program and the framework's reader take them from here (tests write the
// files they need with their own literals).
//
//   <Configure name="...">
//     <Configure name="QAR540">                     one node per hardware model
//       <Configure name="100001,100002">            one per group of hardware codes (hardware_code_node.h)
//         <ConfigItem moduleName="M" detail="(isInfrared=2)"/>     one item per fitted module
//     <Configure name="Module">
//       <Configure name="M" moduleId="16" parameters="(RS485=38400,8,0,0)"/>   one node per module
//
// detail and parameters are parameter texts (module_param.h).

inline constexpr const char MODULE_CONFIG_PATH[] = "/hd1/moduleConfig/moduleConfig.xml";
/// The model node of Corvane and Feravon; Siltane takes the machine
/// information's hardware model instead.
inline constexpr const char PRODUCT_MODEL[] = "QAR540";
/// The root's node that holds one node per module, named with the module's name.
inline constexpr const char MODULE_NODE[] = "Module";
/// A module item's properties.
inline constexpr const char MODULE_NAME_KEY[] = "moduleName";
inline constexpr const char DETAIL_KEY[] = "detail";
/// A module node's properties.
inline constexpr const char MODULE_ID_KEY[] = "moduleId";
inline constexpr const char PARAMETERS_KEY[] = "parameters";

#endif

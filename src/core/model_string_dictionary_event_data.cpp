/*
 * Gives each sequence run its own dictionary, so keys never collide.
 */
#include "core/model_string_dictionary_event_data.h"

#include "core/model_dictionary.h"

void ModelStringDictionaryEventData::Execute() {
  eventData->SetPayload(std::make_shared<ModelDictionary>());
}

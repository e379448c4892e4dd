<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AttitudeGauge</name>
    <message>
        <location filename="../qmlsource/AttitudeGauge.qml" line="58"/>
        <source>提示:姿态偏角过大！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Beam25DIndicator</name>
    <message>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="59"/>
        <source>开角：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="60"/>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="70"/>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="69"/>
        <source>朝向：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml" line="19"/>
        <source>确认校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml" line="24"/>
        <source>确定要开始校准?这将需要100秒,在此过程中将无法进行任何操作!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="68"/>
        <source> 连接声呐</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="96"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="96"/>
        <source>搜索中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="168"/>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="178"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="168"/>
        <source>查找</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="178"/>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="187"/>
        <source>ip地址格式错误，例如：192.168.1.100</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainFooter</name>
    <message>
        <location filename="../qmlsource/main.qml" line="25"/>
        <source>已连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="29"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="32"/>
        <location filename="../qmlsource/MainFooter.qml" line="12"/>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="56"/>
        <source>保存回放中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="57"/>
        <source>保存中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="58"/>
        <source>回放中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="75"/>
        <source>已启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="79"/>
        <source>未启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="95"/>
        <source>已发射</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="99"/>
        <source>未发射</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainToolBar</name>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="42"/>
        <location filename="../qmlsource/MainToolBar.qml" line="71"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="42"/>
        <source>断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="42"/>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="71"/>
        <source>启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="91"/>
        <source>关闭发射</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainToolBar.qml" line="91"/>
        <source>发射</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SensorPanel</name>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="18"/>
        <source>深度：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/SettingsPanel.qml" line="20"/>
        <source> 设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusPanel</name>
    <message>
        <location filename="../qmlsource/StatusPanel.qml" line="26"/>
        <source>帧号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/StatusPanel.qml" line="34"/>
        <source>最大值通道：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WarningDialog</name>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="45"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../qmlsource/main.qml" line="26"/>
        <source>已连接：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="30"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="33"/>
        <source>点击连接声纳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="39"/>
        <source>校准指南针失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="39"/>
        <source>校准指南针成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="39"/>
        <source>压力归零成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="40"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="40"/>
        <source>操作超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="86"/>
        <location filename="../qmlsource/main.qml" line="92"/>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="86"/>
        <source>tcp连接异常，请重新建立连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="92"/>
        <source>工作周期超出范围</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
